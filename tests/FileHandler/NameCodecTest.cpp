/*
 * Tests the codec that turns arbitrary names into single tokens that a label file can hold.
 * EncodeName percent-escapes bytes with uppercase hex, and DecodeName reverses this while leaving
 * malformed escapes as typed. ClassOutputName joins a column and class with a lowercase "%3d",
 * which SplitClassOutputName alone recognises, so an escaped "=" ("%3D") inside either part never
 * looks like the join. Empty names and tokens longer than kMaxNameToken are refused with
 * exceptions.
 */
#include "FileHandler/NameCodec.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FileHandler/LabelFile.h"
#include "FileHandler/ParseTools.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

TEST(NameCodec, EncodesWhatATokenCannotHold) {
  // Blanks, non-ASCII bytes, reserved punctuation, tab and DEL become %XX, so "é", the bytes C3
  // A9, becomes "%C3%A9"; letters, digits and "~-_.!?" pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"sepal length (cm)", "sepal%20length%20(cm)"},
      {"température", "temp%C3%A9rature"},
      {"Größe", "Gr%C3%B6%C3%9Fe"},
      {"a=b/c", "a%3Db%2Fc"},
      {",%[]/*=<>", "%2C%25%5B%5D%2F%2A%3D%3C%3E"},
      {"tab\there\x7f", "tab%09here%7F"},
      {"~plain-name_1.5!?", "~plain-name_1.5!?"},
  };
  for (const auto& [name, token] : cases) {
    EXPECT_EQ(EncodeName(name), token);
    EXPECT_TRUE(IsSingleToken(token)) << token;
    EXPECT_EQ(DecodeName(token), name);
  }
}

// Bytes 1 to 255, a lone NUL, and names that look like escapes or tags must all survive encoding,
// writing, reading and decoding. "%41" comes back as "%41" only because its "%" is itself escaped.
TEST(NameCodec, EveryByteComesBackThroughALabelFile) {
  std::string allBytes;
  for (int c = 1; c < 256; ++c) allBytes += static_cast<char>(c);
  const std::vector<std::string> names = {"sepal length (cm)", "température", "Größe", "a=b/c",
                                          allBytes,            "%41",         "[~x]",  std::string(1, '\0')};
  // Each name gets one input with one condition and there are no outputs, so input i and condition
  // i carry the same token.
  TMirkLabel labels(static_cast<int>(names.size()), std::vector<int>(names.size(), 1), 0, {});
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    const std::string token = EncodeName(names[static_cast<std::size_t>(i)]);
    // Passing c_str() works even for the NUL name, because the encoded token holds no NUL byte.
    labels.SetInputName(i, token.c_str());
    labels.SetConditionName(i, token.c_str());
  }
  std::ostringstream out;
  WriteLabels(out, labels);
  std::istringstream in(out.str());
  std::unique_ptr<TMirkLabel> back;
  ReadLabels(in, back);
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    EXPECT_EQ(DecodeName(back->GetInputName(i)), names[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(DecodeName(back->GetConditionName(i)), names[static_cast<std::size_t>(i)]) << i;
  }
}

TEST(NameCodec, HandWrittenLabelsReadAsTheyAre) {
  // A "%" not followed by two hex digits stays literal, while lowercase hex still decodes.
  for (const char* token : {"InputA", "50%", "%zz", "%4", "100%%", "a%g1"}) EXPECT_EQ(DecodeName(token), token);
  EXPECT_EQ(DecodeName("temp%c3%a9rature"), "température");
}

TEST(NameCodec, RefusesEmptyNamesAndNamesTooLongForAToken) {
  EXPECT_TEXCEPTION(EncodeName(""), "Empty name: a column, class or category needs one", "Bad Parameter",
                    "EncodeName");
  EXPECT_EQ(EncodeName(std::string(kMaxNameToken, 'x')).size(), kMaxNameToken);
  // Each blank encodes to three bytes, so kMaxNameToken / 3 blanks give the largest multiple of 3
  // that does not exceed the limit.
  EXPECT_EQ(EncodeName(std::string(kMaxNameToken / 3, ' ')).size(), kMaxNameToken - kMaxNameToken % 3);
  EXPECT_TEXCEPTION(EncodeName(std::string(kMaxNameToken + 1, 'x')),
                    ("Name \"" + std::string(60, 'x') + "...\" is too long for a label file: 1024 bytes encoded, "
                     "at most 1023")
                        .c_str(),
                    "Bad Parameter", "EncodeName");
  // Short in bytes, long once encoded: 342 blanks become 1026.
  EXPECT_TEXCEPTION(EncodeName(std::string(342, ' ')),
                    ("Name \"" + std::string(60, ' ') + "...\" is too long for a label file: 1026 bytes encoded, "
                     "at most 1023")
                        .c_str(),
                    "Bad Parameter", "EncodeName");
}

// The join stays apart from anything a column or class may hold, "=" and
// "%3d" themselves included.
TEST(NameCodec, ClassOutputsSplitBackIntoColumnAndClass) {
  // Uppercase %3D is an encoded "=" inside a part and lowercase %3d is the join, and "%3d" typed
  // as a column name becomes "%253d", so the split cannot be fooled.
  const struct {
    const char* column;
    const char* className;
    const char* token;
  } cases[] = {
      {"species", "setosa", "species%3dsetosa"},
      {"a=b", "c=d", "a%3Db%3dc%3Dd"},
      {"%3d", "x y", "%253d%3dx%20y"},
      {"Größe", "groß", "Gr%C3%B6%C3%9Fe%3dgro%C3%9F"},
  };
  for (const auto& c : cases) {
    const std::string token = ClassOutputName(c.column, c.className);
    EXPECT_EQ(token, c.token);
    EXPECT_TRUE(IsSingleToken(token)) << token;
    // Decoding the whole token turns the join back into a plain "=".
    EXPECT_EQ(DecodeName(token), std::string(c.column) + "=" + c.className);
    std::string column = "?", className = "?";
    ASSERT_TRUE(SplitClassOutputName(token, column, className)) << token;
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(className, c.className);
  }
  std::string column = "kept", className = "kept";
  // A name with no lowercase join is not split, and the output strings are left untouched.
  for (const char* plain : {"price", "a%3Db", "OutputA"}) EXPECT_FALSE(SplitClassOutputName(plain, column, className));
  EXPECT_EQ(column, "kept");
  // The token is 1 byte of column, 3 bytes of join and kMaxNameToken - 3 bytes of class, which is
  // 1024 bytes in all, one more than allowed.
  EXPECT_TEXCEPTION(ClassOutputName("c", std::string(kMaxNameToken - 3, 'x')),
                    ("Class \"" + std::string(60, 'x') + "...\" of column \"c\" is too long for a label file: 1024 "
                     "bytes encoded, at most 1023").c_str(),
                    "Bad Parameter", "ClassOutputName");
  // An empty column is reported by EncodeName, so each part goes through the same checks as a
  // plain name.
  EXPECT_TEXCEPTION(ClassOutputName("", "x"), "Empty name: a column, class or category needs one", "Bad Parameter",
                    "EncodeName");
}

}  // namespace
}  // namespace mirk
