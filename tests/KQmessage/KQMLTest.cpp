/*
 * Tests for TKQstructure, a named node holding keyed fields, and for the KQ leaf helpers. Parse
 * turns the parenthesised text form into a tree, and Print or ToText turn it back into text. The
 * Set calls add or replace fields, while Lookup, Get, Require, Expect and Remove find or drop
 * them. Failures are thrown as TKQstructure::Error. test::KQErrorText runs a callable and returns
 * that error's text, or "<no error>" when nothing is thrown.
 */
#include "KQmessage/KQML.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/KQErrorText.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// Each text must come back unchanged after a parse and a print, for nested structures and a bare
// leaf alike.
TEST(KQstructure, ParsesAndPrintsTheTextForm) {
  const char* texts[] = {
      "(error :type invalid-message :expected rows)",
      "(a :b (c :d e) :f g)",
      "(x :k a:b)",  // a colon inside a token does not end it
      "leaf",
  };
  for (const char* text : texts) {
    auto s = TKQstructure::Parse(text);
    // Print writes to std::cout rather than returning a string, so the output is captured while
    // this object lives.
    test::CaptureStream out(std::cout);
    s->Print();
    EXPECT_EQ(out.Text(), text);
  }
}

TEST(KQstructure, StructureWithoutFieldsPrintsAsBareName) {
  // Leading and trailing whitespace is skipped, and a structure with no fields prints as its bare
  // name, the same form as a leaf.
  auto s = TKQstructure::Parse("  (params)\n");
  EXPECT_EQ(s->GetName(), "params");
  EXPECT_EQ(s->GetCount(), 0);
  EXPECT_EQ(s->ToText(), "params");
}

TEST(KQstructure, ParseTreatsUnprintableBytesAsSeparators) {
  // The tab, \x01 and the two high bytes all act as separators, so the value of :type is the x
  // after them.
  auto s = TKQstructure::Parse("(e\t:type\x01\xC3\xA9x)");
  EXPECT_EQ(s->ToText(), "(e :type x)");
}

TEST(KQstructure, MalformedTextIsRefused) {
  // The cases cover empty input, unbalanced parentheses, an empty name, a key without a value, a
  // value without a key, trailing text, and a structure used as a key.
  const char* texts[] = {"", "(", "()", "(a :)", "(a b)", "(a :b c) d", "(a :b", ")", ":",
                         "(a :b (c)", "(a :(b) c)"};
  for (const char* text : texts) {
    test::CaptureStream err(std::cerr);
    EXPECT_NE(test::KQErrorText([&] { TKQstructure::Parse(text); }), "<no error>") << text;
  }
  // Besides throwing, a parse failure also writes a diagnostic to std::cerr. Here the ")" that
  // stands where a value should be is reported.
  test::CaptureStream err(std::cerr);
  test::KQErrorText([] { TKQstructure::Parse("(a :)"); });
  EXPECT_EQ(err.Text(), "special character unexpected\n");
}

TEST(KQstructure, DeepNestingIsRefusedNotOverflowed) {
  std::string text;
  // With 100000 unclosed levels, Parse must throw an error rather than run out of stack.
  for (int i = 0; i < 100000; ++i) text += "(a :b ";
  EXPECT_NE(test::KQErrorText([&] { TKQstructure::Parse(text); }), "<no error>");
}

// Keys match without regard to case. A later Set keeps the first spelling and slot and replaces
// only the value. SetNumber prints six decimals.
TEST(KQstructure, SetKeepsFirstSpellingAndPosition) {
  TKQstructure s("params");
  s.SetString("Threshold", "1");
  s.SetInteger("other", -7);
  s.SetNumber("THRESHOLD", 0.5);
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.ToText(), "(params :Threshold 0.500000 :other -7)");
  s.SetBoolean("flag", true);
  EXPECT_EQ(s.Lookup("FLAG")->GetName(), "true");
  EXPECT_EQ(s.Lookup("absent"), nullptr);
}

TEST(KQstructure, NumbersOfAnyMagnitudeFormatCompletely) {
  TKQstructure s("p");
  s.SetNumber("big", 1e300);
  // 1e300 has 301 integer digits, plus "." and six decimals, for 308 characters in all.
  EXPECT_EQ(s.Get("big")->GetName().size(), 301u + 7u);
  // The minimum long is written as -max - 1 because 9223372036854775808 does not fit in a long
  // literal.
  s.SetInteger("min", -9223372036854775807L - 1);
  EXPECT_EQ(s.Get("min")->GetName(), "-9223372036854775808");
}

TEST(KQstructure, RemoveMovesLastFieldIntoTheGap) {
  auto s = TKQstructure::Parse("(p :a 1 :b 2 :c 3)");
  // Removing a, matched without regard to case, fills slot 0 with the last field c, so field order
  // is not kept. Removing an absent key changes nothing.
  s->Remove("A");
  EXPECT_EQ(s->ToText(), "(p :c 3 :b 2)");
  s->Remove("nothing");
  s->Remove("b");
  EXPECT_EQ(s->ToText(), "(p :c 3)");
}

TEST(KQstructure, CapacityGrowsByDoublingAndCopyTakesTheCount) {
  TKQstructure s;
  EXPECT_EQ(s.GetName(), "unknown");
  EXPECT_EQ(s.GetCapacity(), 16);
  for (int i = 0; i < 17; ++i) {
    std::string key = "k";  // not "k" + ...: a false -Wrestrict of g++ 12 -O3
    key += std::to_string(i);
    s.SetInteger(key, i);
  }
  // The 17th field overflows the default 16 slots, and the capacity doubles to 32.
  EXPECT_EQ(s.GetCapacity(), 32);
  TKQstructure copy(s);
  // A copy is sized to the source's count, not its capacity, and holds its own field objects.
  EXPECT_EQ(copy.GetCapacity(), 17);
  EXPECT_NE(copy.Lookup("k3"), s.Lookup("k3"));
  TKQstructure empty(TKQstructure("x"));
  TKQstructure emptyCopy(empty);
  emptyCopy.SetString("a", "b");
  EXPECT_EQ(emptyCopy.GetCapacity(), 16);
}

// Expect compares values without regard to case. An empty expected value only requires the key to
// be present.
TEST(KQstructure, RequireAndExpectDescribeWhatIsMissing) {
  auto s = TKQstructure::Parse("(p :mode fast)");
  EXPECT_EQ(s->Require("MODE")->GetName(), "fast");
  EXPECT_EQ(test::KQErrorText([&] { s->Require("rows"); }), "(error :type invalid-message :expected rows)");
  EXPECT_EQ(test::KQErrorText([&] { s->Expect("rows", ""); }), "(error :type invalid-message :expected rows)");
  EXPECT_EQ(test::KQErrorText([&] { s->Expect("mode", "slow"); }),
            "(error :type invalid-message :tag mode :expected-value slow)");
  s->Expect("mode", "FAST");
  s->Expect("mode", "");
}

TEST(KQstructure, ErrorIsAStdExceptionWhoseWhatIsItsText) {
  try {
    TKQstructure::Parse("(p :mode fast)")->Require("rows");
    FAIL() << "nothing thrown";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "(error :type invalid-message :expected rows)");
    // A copy keeps its own text.
    const auto* error = dynamic_cast<const TKQstructure::Error*>(&e);
    ASSERT_NE(error, nullptr);
    const TKQstructure::Error copy = *error;
    EXPECT_STREQ(copy.what(), e.what());
    // The copy owns a separate buffer, so the pointers differ while the text matches.
    EXPECT_NE(copy.what(), e.what());
  }
}

TEST(KQstructure, LeafConversions) {
  // The number parsers skip leading spaces and stop at the first non-numeric character. They throw
  // only when no number starts the text.
  EXPECT_TRUE(KQParseBoolean("true"));
  EXPECT_FALSE(KQParseBoolean("FaLsE"));
  EXPECT_EQ(test::KQErrorText([] { KQParseBoolean("yes"); }), "(error :type type-error :expected boolean)");
  EXPECT_EQ(KQParseLong("12abc"), 12);
  EXPECT_EQ(KQParseLong("  -3"), -3);
  EXPECT_EQ(test::KQErrorText([] { KQParseLong("x1"); }), "(error :type invalid-message :integer-expected x1)");
  EXPECT_DOUBLE_EQ(KQParseDouble("2.5e1x"), 25.0);
  EXPECT_EQ(test::KQErrorText([] { KQParseDouble("."); }), "(error :type invalid-message :number-expected .)");
  EXPECT_EQ(KQToLong("+8"), 8);
  EXPECT_DOUBLE_EQ(KQToDouble("-0.25"), -0.25);
}

TEST(KQstructure, NewErrorAndJoinArguments) {
  EXPECT_EQ(KQNewError("type-error")->ToText(), "(error :type type-error)");
  const char* words[] = {"prog", "a", "b"};
  // argv[0] is skipped, and each remaining word is followed by one space. A count of 1 or 0 yields
  // an empty string.
  EXPECT_EQ(KQJoinArguments(3, words), "a b ");
  EXPECT_EQ(KQJoinArguments(1, words), "");
  EXPECT_EQ(KQJoinArguments(0, words), "");
}

}  // namespace
}  // namespace mirk
