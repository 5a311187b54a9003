/*
 * Tests Common/Exceptions: the case-insensitive byte comparison, TException's texts and deep
 * copies, and that TException and FileTools::Error both report through std::exception::what. The
 * last test also loads a missing network file to check that the path reaches what() unchanged.
 */
#include "Common/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "FileHandler/NetworkFile.h"
#include "KQmessage/KQML.h"

namespace mirk {
namespace {

// The expected values are exactly -1, 0 and 1, so these cases require strcasecmp to return the
// sign alone.
TEST(Strcasecmp, ComparesUpperCasedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"NeuralNetwork", "NEURALNETWORK", 0},
      {"ALL", "AL", 1},
      {"", "A", -1},
      {"", "", 0},
      {"abc", "ABD", -1},
      {"a_b", "A_B", 0},
      // '_' (0x5F) sorts after 'Z' but before 'a': upper-casing decides.
      {"_", "a", 1},
      {"\xE9", "e", 1},  // bytes compare unsigned
  };
  for (const auto& c : cases) EXPECT_EQ(strcasecmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// Absent texts stay null pointers, not empty strings.
TEST(TException, KeepsItsTextsAndNullCategory) {
  TException plain("Invalid weight layer", nullptr);
  EXPECT_STREQ(plain.GetMessage(), "Invalid weight layer");
  EXPECT_EQ(plain.GetCategory(), nullptr);
  EXPECT_EQ(plain.GetWhere(), nullptr);

  TException none;
  EXPECT_EQ(none.GetMessage(), nullptr);
  EXPECT_EQ(none.GetDetail(), nullptr);
}

// The original is destroyed before the copy is read, so any shared pointer would show up as a
// failure here. Self-assignment through a const reference must keep the texts.
TEST(TException, CopySharesNothingWithItsSource) {
  auto detail = KQNewError("invalid-message");
  auto original = std::make_unique<TException>("Bad", "Bad Parameter", "TMirk::GetWeightValue",
                                               std::move(detail));
  TException copy(*original);
  EXPECT_NE(copy.GetMessage(), original->GetMessage());
  EXPECT_NE(copy.GetDetail(), original->GetDetail());
  original.reset();
  EXPECT_STREQ(copy.GetMessage(), "Bad");
  EXPECT_STREQ(copy.GetCategory(), "Bad Parameter");
  EXPECT_STREQ(copy.GetWhere(), "TMirk::GetWeightValue");
  ASSERT_NE(copy.GetDetail(), nullptr);
  EXPECT_EQ(copy.GetDetail()->ToText(), "(error :type invalid-message)");

  TException assigned;
  assigned = copy;
  const TException& self = assigned;
  assigned = self;
  EXPECT_STREQ(assigned.GetWhere(), "TMirk::GetWeightValue");
}

// A program that knows only the standard library's base gets the message.
TEST(Exceptions, CaughtAsStdExceptionWithTheirMessage) {
  const auto caught = [](auto&& raise) -> std::string {
    try {
      raise();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nothing thrown)";
  };
  EXPECT_EQ(caught([] { throw TException("Invalid weight layer", "Bad Parameter", "TMirk::GetWeightValue"); }),
            "Invalid weight layer");
  // what() gives an empty string even though GetMessage of a default TException is null.
  EXPECT_EQ(caught([] { throw TException(); }), "");
  EXPECT_EQ(caught([] { throw FileTools::Error("Unknown keyword", nullptr); }), "Unknown keyword");
}

// A file error names its file (and line) to a handler that knows only
// std::exception; GetMessage stays the fault's own text, as Tagwright
// prints it.
TEST(Exceptions, FileErrorsNameTheirPlaceInWhat) {
  const struct {
    FileTools::Error error;
    const char* what;
  } cases[] = {
      {{"Error on File Open", nullptr, "examples/missing.mirk", 0}, "examples/missing.mirk: Error on File Open"},
      {{"End Tag expected", nullptr, "fan.mirk", 12}, "fan.mirk:12: End Tag expected"},
      {{"End Tag expected", nullptr, "", 12}, "End Tag expected"},
  };
  // Each error is also copied, and what() must survive the copy with its place.
  for (const auto& c : cases) {
    EXPECT_STREQ(c.error.what(), c.what);
    const FileTools::Error copy = c.error;
    EXPECT_STREQ(copy.what(), c.what);
  }
  EXPECT_EQ(cases[0].error.GetMessage(), "Error on File Open");

  // Relies on examples/missing.mirk not existing relative to the working directory.
  try {
    ScratchBuffer buffer;
    LoadNetwork(buffer, "examples/missing.mirk");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "examples/missing.mirk: Error on File Open");
  }
}

}  // namespace
}  // namespace mirk
