/*
 * Tests the text-format reader and writer: statement parsing, typed entry checks that raise format
 * errors, and writers whose output must read back unchanged. Each walk is turned into a compact
 * string so an expectation fits on one line. The codes are E for an end, W for a word, B for a
 * block, and A for an assignment. A trailing "+" means the bracket continues, and "!" plus the
 * message marks an error. Every walk runs over a string stream and over chunked streambufs with
 * chunk sizes 1, 3 and 0, and all of them must agree, so buffer boundaries cannot change what is
 * parsed. One ScratchBuffer serves both reads and writes within a test, and one test checks that
 * writing leaves a token view just read intact.
 */
#include "FileHandler/ParseTools.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/ReaderTestKit.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// ---- Helpers ---------------------------------------------------------------

std::string Describe(const Statement& s) {
  std::string text;
  // Any kind outside the four listed, such as StFormatVersion, shows as "?", so a header that
  // leaked out of the reader would be visible in a walk.
  switch (s.kind) {
    case StEnd: text = "E"; break;
    case StWord: text = "W:" + s.name; break;
    case StBlock: text = "B:" + s.name; break;
    case StAssign: text = "A:" + s.name + "=" + s.value; break;
    default: text = "?"; break;
  }
  // For example, "[A B]" gives "B:A+" and then "B:B", because only the last part of a bracket has
  // more unset.
  return s.more ? text + "+" : text;
}

// The statements of a walk over the text, and "!message" on a format error.
std::string Walk(std::istream& in) {
  std::string out;
  try {
    // Each statement is followed by one space, so an empty input walks to "E ".
    test::WalkStatements(in, [&](ScratchBuffer&, const Statement& s) { out += Describe(s) + " "; });
  } catch (const FileTools::Error& e) {
    // The error must name the stream it was raised on, not merely carry a message.
    EXPECT_EQ(e.GetStream(), &in);
    out += "!" + e.GetMessage();
  }
  return out;
}

// The streams every reading test runs over: a string stream, streambufs with
// 1- and 3-character buffers, and one without a buffer.
std::vector<std::unique_ptr<std::streambuf>> Streambufs(const std::string& text) {
  // Each streambuf is owned by a unique_ptr, which keeps it at a fixed address while an istream
  // points at it.
  std::vector<std::unique_ptr<std::streambuf>> bufs;
  bufs.push_back(std::make_unique<std::stringbuf>(text, std::ios::in));
  for (std::size_t chunk : {1, 3, 0}) bufs.push_back(std::make_unique<test::ChunkedStreambuf>(text, chunk));
  return bufs;
}

void ForEachStream(const std::string& text, const std::function<void(std::istream&)>& check) {
  for (auto& buf : Streambufs(text)) {
    // The istream only borrows the buffer, which lives until the end of this loop iteration.
    std::istream in(buf.get());
    check(in);
  }
}

std::string WalkText(const std::string& text) {
  // The first stream's walk becomes the result, and each later stream kind is compared against it.
  std::string first;
  bool haveFirst = false;
  ForEachStream(text, [&](std::istream& in) {
    const std::string walked = Walk(in);
    if (!haveFirst) {
      first = walked;
      haveFirst = true;
    } else {
      EXPECT_EQ(walked, first) << "stream kinds disagree on: " << text;
    }
  });
  return first;
}

struct WalkCase {
  const char* text;
  const char* walk;
};

void ExpectWalks(std::initializer_list<WalkCase> cases) {
  // A failure reports the input text, because one test checks many cases.
  for (const auto& c : cases) EXPECT_EQ(WalkText(c.text), c.walk) << "text: " << c.text;
}

// ---- Statements -------------------------------------------------------------

TEST(ParseTools, StatementForms) {
  // An end tag yields E, and the end of input yields one more E, so "[A][~A]" walks to "B:A E E ".
  ExpectWalks({
      {"", "E "},
      {"word", "W:word E "},
      {"[NeuralNetwork] [~NeuralNetwork]", "B:NeuralNetwork E E "},
      {"[A][NumberOfLayers = 6][~A]", "B:A A:NumberOfLayers=6 E E "},
      {"[A]\n[Key=Value]\n[~A]\n", "B:A A:Key=Value E E "},
      {"[A] 0.5 - 1e-3 [~A]", "B:A W:0.5 W:- W:1e-3 E E "},
      // Compound statements come part by part.
      {"[A][Neuron = 3 ActivationFunction = linear][~A]",
       "B:A A:Neuron=3+ A:ActivationFunction=linear E E "},
      {"[A][Matrix Weights TrainableInfo][~A]", "B:A B:Matrix+ B:Weights+ B:TrainableInfo E E "},
      {"[A][All ActivationFunction=sigmoid ][~A]", "B:A B:All+ A:ActivationFunction=sigmoid E E "},
      // Commas and control characters are blanks; bytes above 0x7E too.
      {"[A][Key = v ,]\t,[~A]", "B:A A:Key=v E E "},
      {"[A]\x01w\x7F\xC3\xA9x[~A]", "B:A W:w W:x E E "},
      // A special character ends a token and is read again.
      {"[A][Name = a/b][~A]", "B:A A:Name=a+ !Unexpected special character"},
      {"[A] a<b [~A]", "B:A W:a W:< W:b E E "},
      {"[A] = [~A]", "B:A W:= E E "},
      // Comments are skipped wherever a token may begin, and nest.
      {"/* c */[A]/* x /* nested */ still */[~A]/**/", "B:A E E "},
      {"[A] /*/*a*//  b [~A]", "B:A W:b E E "},
      {"[A = /* c */ v][B]", "A:A=v B:B !Unexpected end of file"},
      // Letter case does not matter for end tags.
      {"[Layer][~LAYER]", "B:Layer E E "},
      {"[a][b][~B][~A]", "B:a B:b E E E "},
  });
}

TEST(ParseTools, FormatVersionHeaderIsPassedOver) {
  // A FormatVersion header is never reported, whether it comes first, is repeated, or sits inside
  // a block. The values 1.0, 1 and 0.5 pass here, while 1.5 is rejected.
  ExpectWalks({
      {"[FormatVersion = 1.0]\n\n[A][~A]", "B:A E E "},
      {"[FORMATVERSION = 0.5][A][~A]", "B:A E E "},
      {"[FormatVersion = 1.0][FormatVersion = 1]", "E "},
      {"[A][FormatVersion = 1.0][~A]", "B:A E E "},
      {"[FormatVersion = 1.5][A][~A]", "!Illegal Format Version"},
      {"[FormatVersion = x]", "!number-expected"},
      {"[FormatVersion = 1.0 B]", "!Illegal Format of FormatVersion"},
      // As a later part of a bracket it is an ordinary entry.
      {"[A B FormatVersion = 2]", "B:A+ B:B+ A:FormatVersion=2 E "},
  });
}

TEST(ParseTools, FormatErrors) {
  // A walk stops at the first error, so statements read before it stay in the expected string.
  ExpectWalks({
      {"[A]", "B:A !Unexpected end of file"},
      {"[", "!Unexpected end of file"},
      {"[]", "!Unexpected special character"},
      {"[A = ]", "!Unexpected special character"},
      {"[A = ", "!Unexpected end of file"},
      {"[A][~B]", "B:A !Unexpected End Tag"},
      {"[A][~A extra]", "B:A !Expected ']'"},
      {"[A][~", "B:A !Unexpected End Tag"},
      {"[A][~A", "B:A !Expected ']'"},
      {"/* open", "!Unexpected end of file during comment"},
      {"/* /* */", "!Unexpected end of file during comment"},
      // The end of input inside a bracket is found at once.
      {"[Name", "!Unexpected end of file"},
      {"[Name   \n", "!Unexpected end of file"},
      {"[Key = value", "!Unexpected end of file"},
      {"[Key = value  ", "!Unexpected end of file"},
      {"[a /* c */", "B:a+ !Unexpected end of file"},
      // Internal conditions of the reader that a file can reach.
      {"]", "!Unexpected ']' where a statement begins"},
      {"[A] ] [~A]", "B:A !Unexpected ']' where a statement begins"},
      {"[~A]", "!End Tag without an open block"},
      {"[A][~A][~A]", "B:A E !End Tag without an open block"},
      // Inside a bracket a new bracket is no name.
      {"[a [b]", "B:a+ !Unexpected special character"},
  });
}

TEST(ParseTools, TokensOfAnyLength) {
  // These tokens are far longer than the 1- and 3-character stream buffers, so each one must be
  // assembled across many refills.
  const std::string longName(100000, 'n');
  const std::string longValue(5000, '7');
  const std::string text = "[" + longName + " = " + longValue + "] " + longName + "x";
  ForEachStream(text, [&](std::istream& in) {
    ScratchBuffer buffer;
    // The fourth argument false means no bracket is still open from an earlier part. The first
    // statement is the whole entry, and the word after it is read next.
    const Statement entry = ReadStatement(buffer, in, kNoBlock, false);
    EXPECT_EQ(entry.name, longName);
    EXPECT_EQ(entry.value, longValue);
    const Statement word = ReadStatement(buffer, in, kNoBlock, false);
    EXPECT_EQ(word.name, longName + "x");
  });
}

TEST(ParseTools, NestedCommentsNeverExhaustTheStack) {
  std::string opens;
  // A million levels of nesting: this passes only if depth is tracked without one stack frame per
  // level.
  for (int i = 0; i < 1000000; ++i) opens += "/*";
  EXPECT_EQ(WalkText(opens), "!Unexpected end of file during comment");
  std::string closed = opens;
  for (int i = 0; i < 1000000; ++i) closed += "*/";
  // Once every level is balanced, the word after the comments is read as usual.
  EXPECT_EQ(WalkText(closed + " word"), "W:word E ");
}

TEST(ParseTools, StreamPositionIsExactAfterEachStatement) {
  struct Case {
    const char* text;
    int statements;
    long position;
  } cases[] = {
      {"[A = 1]  rest", 1, 7},
      {"[A = 1 B = 2]", 1, 7},    // the next part starts at "B"
      {"[Name = a/b]", 1, 9},     // the slash stays in the stream
      {"[Matrix Weights]", 1, 8},
      {"abc def", 1, 4},          // the blank after a word is consumed
      {"abc[x]", 1, 3},           // a special character is not
      {"[A]/* c */", 1, 3},
      {"[FormatVersion = 1.0] x", 1, 23},
      {" /* c */ ", 1, 9},
  };
  for (const auto& c : cases) {
    ForEachStream(c.text, [&](std::istream& in) {
      ScratchBuffer buffer;
      bool continued = false;
      // Each call passes on the previous statement's more flag, so a later part of a bracket would
      // be read as a continuation.
      for (int i = 0; i < c.statements; ++i)
        continued = ReadStatement(buffer, in, kNoBlock, continued).more;
      // "[A = 1]  rest" stops at 7, just past the ']', so blanks after a bracket are left unread.
      // "[FormatVersion = 1.0] x" reaches 23, the end of the text, because the skipped header is
      // not counted and the one statement read is the word x.
      EXPECT_EQ(static_cast<long>(in.tellg()), c.position) << c.text;
    });
  }
}

TEST(ParseTools, ReadsABlockThatStartsMidFile) {
  // The text before "[Layer" would fail if read, so seeking past it shows that parsing can begin
  // mid-stream.
  const std::string text = "garbage ] [~X]\n[Layer = 2]\n[Gain = 0.5]\n[~Layer]\ntail";
  ForEachStream(text, [&](std::istream& in) {
    in.seekg(static_cast<std::streamoff>(text.find("[Layer")));
    ScratchBuffer buffer;
    const Statement start = ReadStatement(buffer, in, kNoBlock, false);
    // The key is matched without regard to case: "layer" matches "Layer".
    EXPECT_EQ(GetIntegerEntry(buffer, in, start, "layer"), 2);
    EXPECT_EQ(GetNumberEntry(buffer, in, ReadStatement(buffer, in, start.name, false), "GAIN"), 0.5);
    // Passing start.name makes the end tag match the block that was opened.
    ExpectBlockEnd(buffer, in, ReadStatement(buffer, in, start.name, false));
    // The reader stops right after the end tag's ']', before the newline.
    EXPECT_EQ(static_cast<long>(in.tellg()), static_cast<long>(text.find("\ntail")));
    EXPECT_EQ(ReadToken(buffer, in), "tail");
    EXPECT_EQ(ReadToken(buffer, in), "");
    // Reaching the end gives an empty token without setting eof or fail, which is why tellg can
    // still report the full size.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(static_cast<long>(in.tellg()), static_cast<long>(text.size()));
  });
}

TEST(ParseTools, ReadTokenSplitsAtSpecialCharacters) {
  ForEachStream("[~Layer]ab/*x*/cd=e,f [ ~", [](std::istream& in) {
    ScratchBuffer buffer;
    std::vector<std::string> tokens;
    // The loop ends at the first empty token, which is the end of the input.
    for (std::string_view t = ReadToken(buffer, in); !t.empty(); t = ReadToken(buffer, in))
      tokens.emplace_back(t);
    // "[~" is a single token, the comment vanishes, the comma only separates, and "[ ~" splits
    // into two tokens.
    EXPECT_EQ(tokens, (std::vector<std::string>{"[~", "Layer", "]", "ab", "cd", "=", "e", "f", "[",
                                                 "~"}));
  });
}

TEST(ParseTools, SkipCommentConsumesThroughTheMatchingEnd) {
  ForEachStream(" a /* b */ */ c", [](std::istream& in) {
    ScratchBuffer buffer;
    SkipComment(buffer, in);
    EXPECT_EQ(ReadToken(buffer, in), "c");
  });
}

TEST(ParseTools, FillingAStatementInPlaceMatchesTheReturnedOne) {
  std::istringstream in("[A = 1 B] w");
  ScratchBuffer buffer;
  Statement s;
  // This overload fills s in place instead of returning a new Statement.
  ReadStatement(buffer, in, kNoBlock, false, s);
  EXPECT_EQ(Describe(s), "A:A=1+");
  // continued is true because the previous part reported more.
  ReadStatement(buffer, in, kNoBlock, true, s);
  EXPECT_EQ(Describe(s), "B:B");
  // A value left over from the previous assignment is cleared when s is reused.
  EXPECT_EQ(s.value, "");
  ReadStatement(buffer, in, kNoBlock, false, s);
  EXPECT_EQ(Describe(s), "W:w");
}

// ---- Entry readers ------------------------------------------------------------

Statement Parse(const std::string& text, bool continued = false) {
  // Each call parses from a fresh stream, so the tests below hand the checks a separate empty
  // stream.
  std::istringstream in(text);
  ScratchBuffer buffer;
  return ReadStatement(buffer, in, kNoBlock, continued);
}

TEST(ParseTools, ExpectBlockStart) {
  // This stream is never read. The checks only receive it alongside an already parsed statement.
  std::istringstream in;
  ScratchBuffer b;
  // The name comes back as written, even though the key is compared without regard to case.
  // kNoBlock accepts any block start, such as Matrix.
  EXPECT_EQ(ExpectBlockStart(b, in, Parse("[NeuralNetwork]"), "NEURALNETWORK"), "NeuralNetwork");
  EXPECT_EQ(ExpectBlockStart(b, in, Parse("[Matrix Weights]"), kNoBlock), "Matrix");
  EXPECT_FILE_ERROR(ExpectBlockStart(b, in, Parse("[Layer]"), "NEURALNETWORK"),
                    "[NEURALNETWORK] expected");
  // An assignment whose name matches is still not a block start.
  EXPECT_FILE_ERROR(ExpectBlockStart(b, in, Parse("[NeuralNetwork = 1]"), "NEURALNETWORK"),
                    "[NEURALNETWORK] expected");
  EXPECT_FILE_ERROR(ExpectBlockStart(b, in, Parse("word"), kNoBlock), "start of block expected");
  // An empty input parses to StEnd, which counts as a block end.
  ExpectBlockEnd(b, in, Parse(""));
  EXPECT_FILE_ERROR(ExpectBlockEnd(b, in, Parse("[A]")), "End Tag expected");
}

TEST(ParseTools, EntryReadersCheckKindAndKey) {
  std::istringstream in;
  ScratchBuffer b;
  EXPECT_EQ(GetIntegerEntry(b, in, Parse("[NumberOfLayers = 6]"), "numberoflayers"), 6);
  // Only the leading digits are converted, and the trailing letters are ignored.
  EXPECT_EQ(GetIntegerEntry(b, in, Parse("[N = 6abc]"), "N"), 6);
  EXPECT_EQ(GetIntegerEntry(b, in, Parse("[N = -7 more]"), "N"), -7);  // `more` is not examined
  EXPECT_FILE_ERROR(GetIntegerEntry(b, in, Parse("[N = six]"), "N"), "integer-expected");
  EXPECT_FILE_ERROR(GetIntegerEntry(b, in, Parse("[M = 6]"), "N"), "[N = <integer>] expected");
  // Exact equality with the literal 0.1 holds only if the value is parsed at full double
  // precision.
  EXPECT_EQ(GetNumberEntry(b, in, Parse("[Gain = 0.1]"), "GAIN"), 0.1);  // full precision
  EXPECT_FILE_ERROR(GetNumberEntry(b, in, Parse("[Gain]"), "Gain"), "[Gain = <number>] expected");
  EXPECT_FILE_ERROR(GetNumberEntry(b, in, Parse("[Gain = x]"), "Gain"), "number-expected");
  EXPECT_EQ(GetNumberToken(b, in, Parse("-2.5e-3")), -2.5e-3);
  EXPECT_EQ(GetNumberToken(b, in, Parse("1.5x")), 1.5);
  EXPECT_FILE_ERROR(GetNumberToken(b, in, Parse("-")), "number-expected");
  EXPECT_FILE_ERROR(GetNumberToken(b, in, Parse("[A]")), "Token (number) expected");
}

TEST(ParseTools, GetStringEntryNamesWhatItFound) {
  std::istringstream in;
  ScratchBuffer b;
  EXPECT_EQ(GetStringEntry(b, in, Parse("[NetworkType = Mirk]"), "NETWORKTYPE"), "Mirk");
  // The optional last argument is an expected value, compared without regard to case, so "Mirk"
  // passes against "MIRK".
  GetStringEntry(b, in, Parse("[NetworkType = Mirk]"), "NetworkType", "MIRK");
  EXPECT_FILE_ERROR(GetStringEntry(b, in, Parse("[Layer]"), "NetworkType"),
                    "[NetworkType = <string>] expectedLayer");
  EXPECT_FILE_ERROR(GetStringEntry(b, in, Parse(""), "NetworkType"),
                    "[NetworkType = <string>] expected");
  EXPECT_FILE_ERROR(GetStringEntry(b, in, Parse("[NetworkType = Basic]"), "NetworkType", "Mirk"),
                    "[NetworkType = Mirk] expected");
}

TEST(ParseTools, ComposedMessagesAreNeverTruncated) {
  std::istringstream in;
  ScratchBuffer b;
  const std::string key(3000, 'k');
  const std::string found(3000, 'f');
  EXPECT_FILE_ERROR(GetStringEntry(b, in, Parse("[" + found + "]"), key),
                    "[" + key + " = <string>] expected" + found);
  EXPECT_FILE_ERROR(ExpectBlockStart(b, in, Parse("[x]"), key), "[" + key + "] expected");
}

TEST(ParseTools, ParseIntegerAndNumber) {
  std::istringstream in;
  ScratchBuffer b;
  // A value that overflows is clamped to LONG_MAX instead of failing.
  EXPECT_EQ(ParseInteger(b, in, "99999999999999999999"), LONG_MAX);
  EXPECT_EQ(ParseInteger(b, in, "+12x"), 12);
  EXPECT_FILE_ERROR(ParseInteger(b, in, ""), "integer-expected");
  EXPECT_EQ(ParseNumber(b, in, "0.123456789012345678"), 0.123456789012345678);
  // A trailing dot is accepted, but a lone exponent such as "e5" is not a number.
  EXPECT_EQ(ParseNumber(b, in, "7."), 7.0);
  EXPECT_FILE_ERROR(ParseNumber(b, in, "e5"), "number-expected");
}

// ---- Writer -------------------------------------------------------------------

std::string Written(const std::function<void(ScratchBuffer&, std::ostream&)>& write) {
  // The writer's whole output is collected in a string stream, so it can be compared as text.
  std::ostringstream out;
  ScratchBuffer buffer;
  write(buffer, out);
  return out.str();
}

TEST(ParseTools, WriteStatementForms) {
  struct Case {
    StatementKind kind;
    const char* name;
    const char* value;
    bool bracket;
    const char* text;
  } cases[] = {
      {StEnd, "Layer", "", true, "[~Layer]\n"},
      {StEnd, "", "", true, ""},
      {StEnd, "", "", false, ""},
      {StWord, "w", "", true, "w "},
      {StWord, "w", "", false, "w "},
      {StBlock, "NeuralNetwork", "", true, "[NeuralNetwork]\n"},
      {StBlock, "All", "", false, "All "},
      {StAssign, "NetworkType", "Mirk", true, "[NetworkType = Mirk]\n"},
      {StAssign, "ActivationFunction", "sigmoid", false, "ActivationFunction=sigmoid "},
      {StFormatVersion, "", "", true, "[FormatVersion = 1.0]\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written([&](ScratchBuffer& b, std::ostream& o) {
                WriteStatement(b, c.kind, c.name, c.value, o, c.bracket);
              }),
              c.text);
  }
}

TEST(ParseTools, WriteOperations) {
  // The third argument of WriteCloseBracket decides whether anything is written, and the fourth
  // whether a line break follows. The pair false and true below writes nothing, and the "]"
  // written without a break is finished by WriteNewLine.
  EXPECT_EQ(Written([](ScratchBuffer& b, std::ostream& o) {
              WriteFormatVersion(b, o);
              WriteBlockStart(b, o, "NeuralNetwork", true);
              WriteIntegerEntry(b, o, "NumberOfLayers", 6, true);
              // Precision 15 gives 15 fixed decimals, even for 1.0.
              WriteNumberEntry(b, o, "Gain", 1.0, 15, true);
              WriteOpenBracket(b, o, true);
              WriteBlockStart(b, o, "All", false);
              WriteStringEntry(b, o, "ActivationFunction", "sigmoid", false);
              WriteCloseBracket(b, o, true, true);
              WriteOpenBracket(b, o, true);
              WriteIntegerEntry(b, o, "Input", 0, false);
              WriteIntegerEntry(b, o, "MF", 3, false);
              WriteCloseBracket(b, o, true, false);
              WriteNewLine(b, o);
              WriteOpenBracket(b, o, false);
              WriteCloseBracket(b, o, false, true);
              // Ending with kNoBlock writes nothing.
              WriteBlockEnd(b, o, kNoBlock);
              WriteBlockEnd(b, o, "NeuralNetwork");
            }),
            "[FormatVersion = 1.0]\n\n[NeuralNetwork]\n[NumberOfLayers = 6]\n"
            "[Gain = 1.000000000000000]\n[All ActivationFunction=sigmoid ]\n[Input=0 MF=3 ]\n"
            "[~NeuralNetwork]\n");
}

// A token just read can be written with the same buffer, and stays intact.
TEST(ParseTools, WriterLeavesTheReadersTokenAlone) {
  std::istringstream in("sigmoid");
  ScratchBuffer b;
  std::ostringstream out;
  // The token is a view tied to b, so the writes below must not disturb the text it refers to.
  const std::string_view token = ReadToken(b, in);
  WriteStringEntry(b, out, "ActivationFunction", token, true);
  WriteIntegerEntry(b, out, "Count", 3, false);
  WriteStringEntry(b, out, "Again", token, false);
  EXPECT_EQ(out.str(), "[ActivationFunction = sigmoid]\nCount=3 Again=sigmoid ");
  EXPECT_EQ(token, "sigmoid");
}

TEST(ParseTools, WrittenNumbersHaveExactDigitsAtAnyMagnitude) {
  struct Case {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {-0.5, 3, "[V = -0.500]\n"},
      {0.1, 15, "[V = 0.100000000000000]\n"},
      {-123456.5, 15, "[V = -123456.500000000000000]\n"},
      {2.5, 0, "[V = 2]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written([&](ScratchBuffer& b, std::ostream& o) {
                WriteNumberEntry(b, o, "V", c.value, c.precision, true);
              }),
              c.text);
  }
  const std::string huge = Written([](ScratchBuffer& b, std::ostream& o) {
    WriteNumberEntry(b, o, "V", -1e300, 15, false);
  });
  // The 321 characters are "V=" (2), the sign (1), 301 integer digits, the dot (1), 15 decimals
  // and the trailing space (1).
  EXPECT_EQ(huge.size(), 2 + 1 + 301 + 1 + 15 + 1u);
  EXPECT_EQ(huge.substr(0, 5), "V=-10");
  EXPECT_EQ(Written([](ScratchBuffer& b, std::ostream& o) {
              WriteIntegerEntry(b, o, "K", -7, false);
              WriteIntegerEntry(b, o, "Min", LONG_MIN, true);
            }),
            "K=-7 [Min = -9223372036854775808]\n");
}

TEST(ParseTools, FieldsAreRightAligned) {
  std::string line;
  // General format with 15 significant digits prints 0.1 as "0.1", padded on the left to width 20.
  AppendGeneralField(line, 0.1, 15, 20);
  EXPECT_EQ(line, std::string(17, ' ') + "0.1");
  line.clear();
  AppendGeneralField(line, -1.25, 15, 20);
  AppendField(line, "-", 20);
  // One third takes 17 characters at 15 significant digits, so it gets three spaces of padding.
  AppendGeneralField(line, 1.0 / 3.0, 15, 20);
  AppendGeneralField(line, 1e-300, 15, 4);  // longer than its field: kept whole
  // "12" in width 13 takes 11 spaces of padding, and width 0 adds none.
  AppendIntegerField(line, 12, 13);
  AppendIntegerField(line, -5, 0);
  EXPECT_EQ(line, std::string(15, ' ') + "-1.25" + std::string(19, ' ') + "-" + "   " +
                      "0.333333333333333" + "1e-300" + std::string(11, ' ') + "12" + "-5");
}

TEST(ParseTools, WrittenTextReadsBackIntoTheSameStatements) {
  const std::string text = Written([](ScratchBuffer& b, std::ostream& o) {
    WriteFormatVersion(b, o);
    WriteBlockStart(b, o, "Layer", true);
    WriteNumberEntry(b, o, "Gain", -0.25, 15, true);
    WriteOpenBracket(b, o, true);
    WriteIntegerEntry(b, o, "Neuron", 2, false);
    WriteStringEntry(b, o, "ActivationFunction", "sigmoid", false);
    WriteCloseBracket(b, o, true, true);
    WriteOpenBracket(b, o, true);
    WriteBlockStart(b, o, "Attributes", false);
    // Written inside the Attributes bracket, the bare name reads back as a block part
    // (B:Pruneable), not as a word.
    WriteStatement(b, StWord, "Pruneable", kNoBlock, o, false);
    WriteCloseBracket(b, o, true, true);
    WriteBlockStart(b, o, "Matrix", true);
    std::string row;
    AppendGeneralField(row, 0.1, 15, 20);
    row += ' ';
    AppendField(row, "-", 20);
    // The row's trailing comment is skipped on reading, so only the two field tokens come back.
    row += "  /* 0 */";
    WriteLine(b, o, row);
    WriteBlockEnd(b, o, "Matrix");
    WriteBlockEnd(b, o, "Layer");
  });
  EXPECT_EQ(WalkText(text),
            "B:Layer A:Gain=-0.250000000000000 A:Neuron=2+ A:ActivationFunction=sigmoid "
            "B:Attributes+ B:Pruneable B:Matrix W:0.1 W:- E E E ");
}

TEST(ParseTools, ReadsWhatWasJustWrittenToTheSameStream) {
  // One stringstream is both written and read: each read resumes where the previous one stopped,
  // and sees text written since.
  std::stringstream io;
  ScratchBuffer b;
  WriteBlockStart(b, io, "A", true);
  EXPECT_EQ(Describe(ReadStatement(b, io, kNoBlock, false)), "B:A");
  WriteIntegerEntry(b, io, "N", 12, true);
  WriteBlockEnd(b, io, "A");
  EXPECT_EQ(GetIntegerEntry(b, io, ReadStatement(b, io, "A", false), "N"), 12);
  ExpectBlockEnd(b, io, ReadStatement(b, io, "A", false));
  // Reading past everything written gives StEnd instead of an error.
  EXPECT_EQ(ReadStatement(b, io, kNoBlock, false).kind, StEnd);
}

// Counts the flushes that reach it.
class SyncCounter : public std::stringbuf {
 public:
  // The number of sync calls seen so far.
  int syncs = 0;

 protected:
  // sync is reached when the stream is flushed. It is counted, then passed on to the base class.
  int sync() override {
    ++syncs;
    return std::stringbuf::sync();
  }
};

TEST(ParseTools, LineBreaksFlushOnlyTheConsole) {
  auto writeLines = [](std::ostream& out) {
    ScratchBuffer b;
    WriteBlockStart(b, out, "A", true);
    WriteIntegerEntry(b, out, "N", 1, true);
    WriteNewLine(b, out);
    WriteLine(b, out, "x");
    WriteOpenBracket(b, out, true);
    WriteCloseBracket(b, out, true, true);
    WriteBlockEnd(b, out, "A");
  };
  SyncCounter fileLike;
  std::ostream out(&fileLike);
  writeLines(out);
  // A stream other than the console is never flushed by these writes.
  EXPECT_EQ(fileLike.syncs, 0);
  EXPECT_EQ(fileLike.str(), "[A]\n[N = 1]\n\nx\n[]\n[~A]\n");

  SyncCounter console;
  // std::cout is redirected to the counter and restored before any check, so results still reach
  // the real console.
  std::streambuf* old = std::cout.rdbuf(&console);
  writeLines(std::cout);
  std::cout.rdbuf(old);
  // Six of the seven calls end a line: the block start, the entry, the new line, the line, the
  // close bracket and the block end. The open bracket writes no break, so there are six flushes.
  EXPECT_EQ(console.syncs, 6);
}

}  // namespace
}  // namespace mirk
