/*
 * Tests the CSV reader, its field helpers and the writer on in-memory streams. TCsvReader reads
 * the header first. Header() exposes it with the detected delimiter, the line end and the line it
 * sat on. ReadRows then hands out rows in stretches through a CsvRows buffer until it returns 0
 * and Done() holds; ReadAll and Parse wrap that loop. Errors are FileTools::Error values naming
 * file, line and message, checked either directly or through EXPECT_FILE_ERROR. The writer tests
 * check where TCsvWriter puts quotes and that its output parses back to the same fields.
 */
#include "FileHandler/CsvFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "support/ReaderTestKit.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Only the file name is set, so error messages can be checked against a known name while
// everything else keeps its default.
CsvOptions Named(const std::string& fileName = "data.csv") {
  CsvOptions options;
  options.fileName = fileName;
  return options;
}

// Every row of the file, read in stretches of `stretch` rows.
Table ReadAll(TCsvReader& reader, int stretch = 1000) {
  Table table;
  CsvRows rows;
  // Stops at the first stretch of 0 rows; with a stretch of 1 every row takes its own call.
  while (reader.ReadRows(stretch, rows) > 0) {
    for (int r = 0; r < rows.Size(); ++r) {
      std::vector<std::string> fields;
      for (std::string_view field : rows.Fields(r)) fields.emplace_back(field);
      table.push_back(fields);
    }
  }
  // Checked here so every caller also proves that the reader reports done once a stretch comes
  // back empty.
  EXPECT_TRUE(reader.Done());
  return table;
}

struct Parsed {
  std::vector<std::string> names;
  Table rows;
};

Parsed Parse(const std::string& text, const CsvOptions& options = Named()) {
  std::istringstream in(text);
  TCsvReader reader(in, options);
  // Header() is read before ReadAll because the rows follow it in the stream.
  return {reader.Header().names, ReadAll(reader)};
}

// ---- What the reader takes ----

TEST(CsvReader, ReadsQuotesLineEndsAndMarksAsSpreadsheetsWriteThem) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    Table rows;
  };
  // Lines end at LF, CRLF or CR alone; empty lines and a leading byte order mark are skipped;
  // blanks around a field stay in it; quoted fields keep delimiters and line breaks exactly as
  // written. In "x;y" the semicolon wins detection, so "1,5" stays one field.
  const Case cases[] = {
      {"plain, last line unended", "a,b\n1,2\n3,4", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
      {"quotes around a delimiter, a doubled quote and a line break",
       "name,note\n\"Smith, J\",\"said \"\"hi\"\"\nand left\"\n",
       {"name", "note"},
       {{"Smith, J", "said \"hi\"\nand left"}}},
      {"CRLF everywhere, CRLF kept inside quotes", "a,b\r\n\"x\r\ny\",2\r\n", {"a", "b"}, {{"x\r\ny", "2"}}},
      {"CR alone ends a line", "a,b\r1,2\r", {"a", "b"}, {{"1", "2"}}},
      {"byte order mark, empty lines skipped", "\xEF\xBB\xBF\n\na,b\n\n1,2\n\r\n\n3,4\n\n", {"a", "b"},
       {{"1", "2"}, {"3", "4"}}},
      {"empty fields, quoted or not", "a,b,c\n,\"\",\n", {"a", "b", "c"}, {{"", "", ""}}},
      {"blanks are part of a field", "a, b\n 1 ,x y\n", {"a", " b"}, {{" 1 ", "x y"}}},
      {"semicolons, decimal commas", "x;y\n1,5;2\n", {"x", "y"}, {{"1,5", "2"}}},
      {"tabs", "x\ty\n1\t\"a\tb\"\n", {"x", "y"}, {{"1", "a\tb"}}},
      {"one column, a quoted empty value", "v\n1\n\"\"\n2\n", {"v"}, {{"1"}, {""}, {"2"}}},
      {"the index column pandas writes has no name", ",x\n0,1.5\n", {"", "x"}, {{"0", "1.5"}}},
      {"bytes beyond ASCII stand as they are", "Größe,température\n1,2\n", {"Größe", "température"},
       {{"1", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = Parse(c.text);
    EXPECT_EQ(parsed.names, c.names);
    EXPECT_EQ(parsed.rows, c.rows);
  }
}

TEST(CsvReader, DetectsTheDelimiterFromTheHeaderOutsideQuotes) {
  // In these cases the delimiter is the character seen most often in the header outside quotes:
  // "a;b;c,d" has two semicolons to one comma. On a tie the comma beats the semicolon ("a,b;c")
  // and the semicolon beats the tab ("a;b\tc"). A header with none gives the comma. In the last
  // case the commas sit inside quotes that span a line break, so they do not count.
  const std::pair<const char*, char> cases[] = {
      {"a,b", ','},   {"a;b", ';'},          {"a\tb", '\t'},     {"a;b;c,d", ';'},
      {"\"a,b\";c", ';'}, {"\"a;b;c\",d", ','}, {"a", ','},      {"a,b;c", ','},
      {"a;b\tc", ';'}, {"\"x\ny,z,w\";v", ';'},
  };
  for (const auto& [header, delimiter] : cases) {
    // The header again as a row: it splits the same way.
    std::istringstream in(std::string(header) + "\n" + header + "\n");
    TCsvReader reader(in, Named());
    EXPECT_EQ(reader.Header().delimiter, delimiter) << header;
  }
  // A delimiter given is used as it is.
  CsvOptions options = Named();
  options.delimiter = ';';
  // With the delimiter fixed to ';' the comma in "a,b" is plain text, although detection alone
  // would have picked the comma.
  const Parsed parsed = Parse("a,b;c\n1,2;3\n", options);
  EXPECT_EQ(parsed.names, (std::vector<std::string>{"a,b", "c"}));
}

TEST(CsvReader, KnowsHowTheFileWasWritten) {
  std::istringstream crlf("a;b\r\n1;2\r\n");
  TCsvReader reader(crlf, Named("in.csv"));
  const CsvHeader& h = reader.Header();
  EXPECT_EQ(h.delimiter, ';');
  EXPECT_EQ(h.lineEnd, "\r\n");
  EXPECT_EQ(h.fileName, "in.csv");
  EXPECT_EQ(h.line, 1);
  EXPECT_EQ(h.FindColumn("b"), 1);
  EXPECT_EQ(h.FindColumn("c"), -1);
  // A column is labelled by its header text; without a header ColumnLabel uses its number counted
  // from 1, as the "column 2" below shows.
  EXPECT_EQ(h.ColumnLabel(0), "column \"a\"");

  std::istringstream plain("\n\nx,y\n1,2\n");
  TCsvReader second(plain, Named());
  EXPECT_EQ(second.Header().lineEnd, "\n");
  EXPECT_EQ(second.Header().line, 3);
}

TEST(CsvReader, StretchesMeetWhereverTheStreamsBuffersEnd) {
  // Quotes, CRLF and line breaks inside quotes fall on every buffer edge.
  std::string text = "id,\"note\"\r\n";
  Table expected;
  for (int i = 0; i < 40; ++i) {
    // Every third row is plain, the next holds a CRLF inside quotes, and the next a doubled quote
    // and a comma; expected keeps the notes without their quoting.
    const std::string note = i % 3 == 0 ? "plain" : i % 3 == 1 ? "two\r\nlines" : "a \"quote\", too";
    const std::string written = i % 3 == 0 ? note : "\"" + (i % 3 == 2 ? std::string("a \"\"quote\"\", too") : note) + "\"";
    text += std::to_string(i) + "," + written + "\r\n";
    expected.push_back({std::to_string(i), note});
  }
  // Every chunk size given to test::ChunkedStreambuf is tried with every stretch size, and the
  // rows must come out the same each time.
  for (std::size_t chunk : {0, 1, 2, 3, 7, 64}) {
    for (int stretch : {1, 3, 40, 100}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", stretch " + std::to_string(stretch));
      test::ChunkedStreambuf buffer(text, chunk);
      std::istream in(&buffer);
      TCsvReader reader(in, Named());
      EXPECT_EQ(reader.Header().names, (std::vector<std::string>{"id", "note"}));
      EXPECT_EQ(ReadAll(reader, stretch), expected);
      EXPECT_EQ(reader.RowsRead(), 40);
    }
  }
}

TEST(CsvReader, RowsKnowTheLineTheyStartOn) {
  std::istringstream in("a,b\n\n1,\"x\ny\"\n2,z\n");
  TCsvReader reader(in, Named());
  CsvRows rows;
  ASSERT_EQ(reader.ReadRows(10, rows), 2);
  EXPECT_EQ(rows.Line(0), 3);
  EXPECT_EQ(rows.Line(1), 5);
  EXPECT_TRUE(reader.Done());
  // Once the reader is done, a further call returns 0 and leaves rows empty rather than holding
  // the previous stretch.
  EXPECT_EQ(reader.ReadRows(10, rows), 0);
  EXPECT_EQ(rows.Size(), 0);
}

TEST(CsvReader, WithoutAHeaderTheFirstRowIsARow) {
  CsvOptions options = Named();
  options.header = false;
  std::istringstream in("1;2\n3;4\n");
  TCsvReader reader(in, options);
  EXPECT_FALSE(reader.Header().hasHeader);
  // Without a header each column still gets a name, the empty string, one per field of the first
  // row.
  EXPECT_EQ(reader.Header().names, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(reader.Header().ColumnLabel(1), "column 2");
  EXPECT_EQ(ReadAll(reader, 1), (Table{{"1", "2"}, {"3", "4"}}));
}

// ---- What it refuses ----

TEST(CsvReader, RefusesMalformedFilesNamingFileLineAndColumn) {
  struct Case {
    std::string text;
    long line;
    const char* message;
    bool header = true;
  };
  const Case cases[] = {
      {"", 1, "The file is empty"},
      {"\xEF\xBB\xBF\r\n\n", 3, "The file is empty"},
      {"a,b\n", 1, "The file has a header but no rows"},
      {"\na,b\n\n\n", 2, "The file has a header but no rows"},
      {"a,b,a\n1,2,3\n", 1, "Column \"a\" appears twice in the header: columns 1 and 3"},
      {"a,b,c\n1,2,3\n4,5\n", 3, "Row has 2 fields where the header has 3: column \"c\" is missing"},
      {"a,,c\n1\n", 2, "Row has 1 field where the header has 3: column 2 is missing"},
      {"a,b\n1,2,3\n", 2, "Row has 3 fields where the header has 2: more fields after the last, column \"b\""},
      {"a,b\n\"x\ny\",1\n2\n", 4, "Row has 1 field where the header has 2: column \"b\" is missing"},
      {"a,b\r1,2\r3\r", 3, "Row has 1 field where the header has 2: column \"b\" is missing"},
      {"1,2\n3\n", 2, "Row has 1 field where the first row has 2: column 2 is missing", false},
      {"a,b\n1,\"x\n2,3\n", 2, "Quoted field of column \"b\" is not closed"},
      {"a,\"b\n", 1, "Quoted field of column 2 is not closed"},
      {"a,b\n1,x\"y\n", 2, "Quote inside the unquoted field of column \"b\""},
      {"a,b\n\"x\"y,1\n", 2, "Text after the closing quote of column \"a\""},
      {"a,b\n\"x\" ,1\n", 2, "Text after the closing quote of column \"a\""},
      {"a\tb\n1\t\"\x01\"x\n", 2, "Text after the closing quote of column \"b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CsvOptions options = Named("data.csv");
    options.header = c.header;
    try {
      std::istringstream in(c.text);
      TCsvReader reader(in, options);
      ReadAll(reader);
      ADD_FAILURE() << "accepted";
    } catch (const FileTools::Error& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
      EXPECT_EQ(e.GetLine(), c.line);
      EXPECT_EQ(e.GetFileName(), "data.csv");
    }
  }
}

TEST(CsvReader, ARequestedColumnMissingFromTheHeaderIsNamed) {
  std::istringstream in("\narea,rooms\n1,2\n");
  TCsvReader reader(in, Named("houses.csv"));
  EXPECT_EQ(reader.Header().RequireColumn("rooms"), 1);
  try {
    reader.Header().RequireColumn("price");
    ADD_FAILURE() << "found";
  } catch (const FileTools::Error& e) {
    EXPECT_EQ(e.GetMessage(), "Column \"price\" is not in the header");
    EXPECT_EQ(e.GetLine(), 2);
    EXPECT_EQ(e.GetFileName(), "houses.csv");
  }
}

TEST(CsvReader, MemoryStaysWithinTheLimitWhateverTheFileHolds) {
  CsvOptions options = Named();
  // Each case below overflows the 4096-byte limit in a different way, and all of them must fail
  // with the same message.
  options.maxBytes = 4096;
  const std::string limit = "CSV rows exceed the reader's limit of 4096 bytes";
  // One endless field, quoted or not, and one endless header line.
  EXPECT_FILE_ERROR(Parse("a\n" + std::string(100000, 'x') + "\n", options), limit);
  EXPECT_FILE_ERROR(Parse("a\n\"" + std::string(100000, 'x') + "\"\n", options), limit);
  EXPECT_FILE_ERROR(Parse(std::string(100000, ',') + "\n", options), limit);
  // Many small rows: a stretch is bounded, and fewer rows a stretch pass.
  std::string many = "a,b\n";
  for (int i = 0; i < 2000; ++i) many += "1,2\n";
  std::istringstream in(many);
  TCsvReader reader(in, options);
  CsvRows rows;
  // INT_MAX asks for all 2000 rows in one stretch, and their text alone is 8000 bytes, above 4096;
  // stretches of 100 rows, 400 bytes of text each, read the whole file.
  EXPECT_FILE_ERROR(reader.ReadRows(INT_MAX, rows), limit);
  std::istringstream again(many);
  TCsvReader stretched(again, options);
  EXPECT_EQ(ReadAll(stretched, 100).size(), 2000u);
}

TEST(CsvReader, RefusesADelimiterThatCannotBeOne) {
  // The reader and the writer refuse the same delimiters, each naming itself as where the error
  // arose.
  for (char bad : {'"', '\n', '\r'}) {
    CsvOptions options;
    options.delimiter = bad;
    std::istringstream in("a\n1\n");
    EXPECT_TEXCEPTION(TCsvReader(in, options), "Delimiter must not be a quote, a line break or NUL",
                      "Bad Parameter", "TCsvReader");
    std::ostringstream out;
    EXPECT_TEXCEPTION(TCsvWriter(out, bad), "Delimiter must not be a quote, a line break or NUL", "Bad Parameter",
                      "TCsvWriter");
  }
}

// ---- Fields ----

TEST(CsvFields, MissingValuesAndNumbersReadAsPandasReadsThem) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* field;
    bool missing;
    bool number;
    double value;
  };
  // Missing markers match exactly: "na", "none" and " NA" are not missing. A number may have
  // blanks around it, a sign, no digits on one side of the point, or an exponent. 1e400 overflows
  // to infinity and 1e-400 underflows to 0, and both are accepted. Hex, a decimal comma, two signs
  // and a bare exponent are refused.
  const Case cases[] = {
      {"", true, false, 0},        {"NA", true, false, 0},      {"nan", true, false, 0},
      {"NaN", true, false, 0},     {"NAN", true, false, 0},     {"-nan", true, false, 0},
      {"None", true, false, 0},    {"NULL", true, false, 0},    {"#N/A", true, false, 0},
      {"<NA>", true, false, 0},    {"n/a", true, false, 0},     {"na", false, false, 0},
      {"none", false, false, 0},   {" NA", false, false, 0},    {"1.5", false, true, 1.5},
      {" -2 ", false, true, -2},   {"+3e2", false, true, 300},  {".5", false, true, 0.5},
      {"5.", false, true, 5},      {"1e400", false, true, kInf}, {"-inf", false, true, -kInf},
      {"Infinity", false, true, kInf}, {"1e-400", false, true, 0}, {"0x10", false, false, 0},
      {"1,5", false, false, 0},    {"--1", false, false, 0},    {"+-1", false, false, 0},
      {"1 2", false, false, 0},    {"1e", false, false, 0},     {"-", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(IsCsvMissing(c.field), c.missing);
    // The sentinel -7 shows that ParseCsvNumber leaves value untouched when it refuses a field.
    double value = -7.0;
    EXPECT_EQ(ParseCsvNumber(c.field, value), c.number);
    EXPECT_EQ(value, c.number ? c.value : -7.0);
  }
}

TEST(CsvFields, MessagesShowTextsOnOneLine) {
  // A line break and DEL appear as two-digit hex escapes inside the quotes, and a 70-byte text is
  // cut to its first 60 bytes followed by "...".
  EXPECT_EQ(CsvQuoted("a\nb\x7f"), "\"a\\x0Ab\\x7F\"");
  EXPECT_EQ(CsvQuoted(std::string(70, 'x')), "\"" + std::string(60, 'x') + "...\"");
}

// ---- Writer ----

std::string Written(const std::vector<std::string>& names, const Table& rows, char delimiter = ',',
                    const char* lineEnd = "\n") {
  // Writes the names as the header and each row field by field, and checks that Flush succeeds
  // before the text is returned.
  std::ostringstream out;
  TCsvWriter writer(out, delimiter, lineEnd);
  writer.WriteHeader(names);
  for (const auto& row : rows) {
    for (const std::string& field : row) writer.Field(field);
    writer.EndRow();
  }
  EXPECT_TRUE(writer.Flush());
  return out.str();
}

TEST(CsvWriter, QuotesOnlyWhereTheFieldsWouldReadOtherwise) {
  // In a row of several fields only the delimiter, a quote or a line break forces quotes: with a
  // comma delimiter "a;b" and " sp " stay bare, and the empty first field of the last row is
  // written as nothing.
  EXPECT_EQ(Written({"name", "note"}, {{"Smith, J", "said \"hi\""}, {"a;b", "x\ny"}, {"", " sp "}}),
            "name,note\n\"Smith, J\",\"said \"\"hi\"\"\"\na;b,\"x\ny\"\n, sp \n");
  // The header (where the delimiter is detected) and a row of one field
  // quote every delimiter the reader might take; a lone empty field is "".
  EXPECT_EQ(Written({"a,b", "c"}, {{"1,5", "2"}}, ';', "\r\n"), "\"a,b\";c\r\n1,5;2\r\n");
  // An unquoted empty line would be skipped by the reader, as the empty-line cases above show, so
  // the lone empty field must be quoted.
  EXPECT_EQ(Written({"v"}, {{"1;2"}, {""}, {"x"}}, ';'), "v\n\"1;2\"\n\"\"\nx\n");
  // The name that starts with the byte order mark is quoted, so it is not taken for the mark the
  // reader skips at the start of a file.
  EXPECT_EQ(Written({"\xEF\xBB\xBFx", "y"}, {}), "\"\xEF\xBB\xBFx\",y\n");
}

TEST(CsvWriter, WhatItWritesReadsBackAsTheSameFields) {
  const std::vector<std::string> names = {"sepal length (cm)", "a,b", "say \"x\"", "", "Größe"};
  const Table rows = {
      {"5.1", "", "line\nbreak", "NA", "\xEF\xBB\xBF"},
      {"", "", "", "", ""},
      {"\r\n", "\r", "\"", ",;\t", " "},
      {"1e+100", "tab\there", "semi;colon", "comma,here", "\"\""},
  };
  for (char delimiter : {',', ';', '\t'}) {
    for (const char* lineEnd : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string(1, delimiter) + (lineEnd[0] == '\r' ? " CRLF" : " LF"));
      // Parse detects the delimiter instead of being told it, so the written header alone must
      // steer detection to the one used.
      const Parsed back = Parse(Written(names, rows, delimiter, lineEnd));
      EXPECT_EQ(back.names, names);
      EXPECT_EQ(back.rows, rows);
    }
  }
  // One column: no delimiter in the header, so the rows guard every one.
  for (char delimiter : {',', ';', '\t'}) {
    const Table single = {{""}, {"a,b"}, {"c;d"}, {"e\tf"}, {"\"q\""}};
    const Parsed back = Parse(Written({"only"}, single, delimiter));
    EXPECT_EQ(back.rows, single);
  }
}

TEST(CsvWriter, CopiesRowsAsReadAndAddsNumbers) {
  std::istringstream in("x,label\n1.50,\"a, b\"\n");
  TCsvReader reader(in, Named());
  CsvRows rows;
  reader.ReadRows(10, rows);
  std::ostringstream out;
  TCsvWriter writer(out);
  std::vector<std::string> names = reader.Header().names;
  names.push_back("predicted_y");
  writer.WriteHeader(names);
  // Fields(rows, 0) copies row 0 as read: "1.50" keeps its trailing zero and "a, b" is quoted
  // again.
  writer.Fields(rows, 0);
  writer.Number(0.1);
  writer.EndRow();
  // Without a precision, 1/3 is written with 16 significant digits and 0.1 as 0.1; -0 keeps its
  // sign, and NaN and negative infinity come out as nan and -inf; with precision 3, 1/3 becomes
  // 0.333.
  for (double value : {1e100, 1.0 / 3, -0.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
    writer.Number(value);
    writer.Number(value, 3);
    writer.EndRow();
  }
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(out.str(),
            "x,label,predicted_y\n1.50,\"a, b\",0.1\n1e+100,1e+100\n0.3333333333333333,0.333\n-0,-0\n"
            "nan,nan\n-inf,-inf\n");
  // Precisions outside 1 to 17 are refused; 0 is the one tried here.
  EXPECT_TEXCEPTION(writer.Number(1.0, 0), "Precision must lie in 1 to 17", "Bad Parameter", "TCsvWriter::Number");
}

TEST(CsvWriter, FlushTellsOfAFailedStream) {
  std::ostringstream out;
  // With badbit set every write fails, yet Field and EndRow return without throwing, so the
  // failure shows only in Flush's result.
  out.setstate(std::ios::badbit);
  TCsvWriter writer(out);
  writer.Field("a");
  writer.EndRow();
  EXPECT_FALSE(writer.Flush());
}

}  // namespace
}  // namespace mirk
