/*
 * Checks the data set file format. Writers (SaveDataSets, WriteDataSets, and the header, rows and
 * trailer pieces) emit a fixed text layout: a [DataSet] block with a header of counts and a [Data]
 * block of rows. Readers (ReadDataSets, LoadDataSets, the stretch readers LoadDataSetsRows and
 * TDataSetReader) rebuild two Data objects from it. The first object holds inputs and expected
 * outputs, the second generated outputs and errors, and label lists may stand where the first's
 * outputs or the second's inputs would be. Tests require round trips that give equal data and
 * identical bytes, refusals of malformed or oversized files, no memory claimed for sizes a file
 * only declares, and status codes for failures to open or write.
 */
#include "FileHandler/Filer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "support/FileText.h"
#include "support/NetworkWriteText.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

namespace fs = std::filesystem;

// Each test file lives in a scratch folder named for this suite.
std::string Path(const std::string& name) { return test::ScratchPath("FilerTest", name).string(); }

using test::ReadFile;
using test::WriteFile;

// A data set file with the given header entries and data block lines.
std::string DataSetText(const std::string& entries, const std::string& rows) {
  // Wraps header entries and data lines in the version line, the block tags and the end tags that
  // a saved file has.
  return "[FormatVersion = 1.0]\n\n[DataSet]\n" + entries + "\n[Data]\n" + rows +
         "[~Data]\n\n[~DataSet]\n";
}

struct Loaded {
  int status = 0;
  std::unique_ptr<Data> first, second;
};

// Reads a whole data set from text, keeping the status and both objects.
Loaded ReadText(const std::string& text, const DataSetLimits& limits = {}) {
  ScratchBuffer buffer;
  std::istringstream in(text);
  Loaded l;
  l.status = ReadDataSets(buffer, in, l.first, l.second, limits);
  return l;
}

// Every cell and list of every allocated row, and the ring state.
void ExpectSameData(const Data* a, const Data* b) {
  // Both objects must be absent together or present together.
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr) return;
  ASSERT_EQ(a->GetNumRows(), b->GetNumRows());
  ASSERT_EQ(a->GetNumInputs(), b->GetNumInputs());
  ASSERT_EQ(a->GetNumOutputs(), b->GetNumOutputs());
  ASSERT_EQ(a->HasLabels(), b->HasLabels());
  EXPECT_EQ(a->GetNumDataRows(), b->GetNumDataRows());
  // Compares every allocated row, not only those holding data, so unused rows must match as well.
  for (int r = 0; r < a->GetNumRows(); ++r) {
    for (int c = 0; c < a->GetNumInputs(); ++c)
      EXPECT_EQ(a->GetInputDatum(r, c), b->GetInputDatum(r, c)) << r << "," << c;
    for (int c = 0; c < a->GetNumOutputs(); ++c)
      EXPECT_EQ(a->GetOutputDatum(r, c), b->GetOutputDatum(r, c)) << r << "," << c;
    if (a->HasLabels()) {
      EXPECT_EQ(*a->GetLabels(r), *b->GetLabels(r)) << r;
    }
  }
}

// Row r of a first object with two inputs and one output, and of a second
// with one generated output and one error; values that 15 digits hold
// exactly.
std::unique_ptr<Data> First(int rows) {
  auto d = std::make_unique<Data>(rows, 2, 1, false);
  for (int r = 0; r < rows; ++r) {
    // Halves, quarters and multiples of 1024 are exact in binary and short in decimal, so they
    // survive the 15-digit text form unchanged.
    const double in[] = {r + 0.5, -r * 0.25}, out[] = {r * 1024.0};
    d->AppendRow(in, out);
  }
  return d;
}
std::unique_ptr<Data> Second(int rows) {
  auto d = std::make_unique<Data>(rows, 1, 1, false);
  for (int r = 0; r < rows; ++r) {
    const double in[] = {r * 0.125}, out[] = {-8.0 * r};
    d->AppendRow(in, out);
  }
  return d;
}

TEST(Filer, SavedFileHasTheExactLayout) {
  Data first(2, 2, 1, false), second(2, 1, 1, false);
  const double i0[] = {0.1, 0.2}, o0[] = {0.5}, g0[] = {0.48}, e0[] = {0.02};
  // 1/3 needs more than 15 digits and is written rounded to 15, as is the 18-digit error. -0.0
  // keeps its sign as "-0".
  const double i1[] = {1.0 / 3, -2e-30}, o1[] = {1e21}, g1[] = {-0.0},
               e1[] = {123456789012345678.0};
  first.AppendRow(i0, o0);
  first.AppendRow(i1, o1);
  second.AppendRow(g0, e0);
  second.AppendRow(g1, e1);
  const std::string path = Path("layout.dat");
  ASSERT_EQ(SaveDataSets(path, &first, &second), SUCCESS);
  // Header entries are written in a fixed order. Within a group values are separated by one space,
  // three spaces separate the groups, and each row ends in a space.
  EXPECT_EQ(ReadFile(path),
            "[FormatVersion = 1.0]\n"
            "\n"
            "[DataSet]\n"
            "[Rows = 2]\n"
            "[Inputs = 2]\n"
            "[ExpectedOutputs = 1]\n"
            "[GeneratedOutputs = 1]\n"
            "[Error = 1]\n"
            "\n"
            "[Data]\n"
            "0.1 0.2   0.5   0.48   0.02 \n"
            "0.333333333333333 -2e-30   1e+21   -0   1.23456789012346e+17 \n"
            "[~Data]\n"
            "\n"
            "[~DataSet]\n");
}

TEST(Filer, ValuesNearTheLargestDoubleDoNotReadBackAsInfinities) {
  Data d(1, 4, 0, false);
  // DBL_MAX rounded to 15 digits would exceed the largest double and read back as infinity, so it
  // is written with 17 digits. The value already exact at 15 digits keeps its shorter form, and
  // infinity is written as inf.
  const double in[] = {DBL_MAX, -DBL_MAX, 1.79769313486231e308, INFINITY};
  d.AppendRow(in, {});
  std::ostringstream out;
  ASSERT_EQ(WriteDataSets(out, &d, nullptr), SUCCESS);
  EXPECT_NE(out.str().find("1.7976931348623157e+308 -1.7976931348623157e+308 "
                           "1.79769313486231e+308 inf   \n"),
            std::string::npos)
      << out.str();
  const Loaded back = ReadText(out.str());
  ASSERT_EQ(back.status, SUCCESS);
  ExpectSameData(back.first.get(), &d);
}

// The header counts are inputs 2, expected 1, generated 1, errors 1 and rows 3. The three pieces
// must join into the bytes of one SaveDataSets.
TEST(Filer, PiecewiseWritersProduceTheSameFile) {
  auto first = First(3);
  auto second = Second(3);
  const std::string whole = Path("whole.dat"), pieces = Path("pieces.dat");
  ASSERT_EQ(SaveDataSets(whole, first.get(), second.get()), SUCCESS);
  ASSERT_EQ(WriteDataSetHeader(pieces, 2, 1, 1, 1, 3), SUCCESS);
  ASSERT_EQ(AppendDataRows(pieces, first.get(), second.get()), SUCCESS);
  ASSERT_EQ(WriteDataSetTrailer(pieces), SUCCESS);
  EXPECT_EQ(ReadFile(pieces), ReadFile(whole));
}

// A label of value 1.0 is written as its bare name; any other value is written as name=value with
// nine decimals. -1.5e-10 therefore prints as -0.000000000, sign kept.
TEST(Filer, LabelListsAreWrittenWithTheirValues) {
  const struct {
    TLabelList list;
    const char* text;
  } cases[] = {
      {TLabelList(), "[] "},
      {[] {
         TLabelList l("Yes", 1.0);
         l.AppendLabel("No", 0.25);
         return l;
       }(),
       "[Yes No=0.250000000 ] "},
      {TLabelList("x", -1.5e-10), "[x=-0.000000000 ] "},
      {TLabelList("Two", 2.0), "[Two=2.000000000 ] "},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    WriteLabelList(out, c.list);
    EXPECT_EQ(out.str(), c.text);
  }
}

// A name that repeats adds its values: A counts 1 + 1 = 2. Names differing only in case stay
// separate, and nested comments before the list are skipped.
TEST(Filer, LabelListsReadBackAccumulatingRepeatedNames) {
  const struct {
    const char* text;
    std::vector<TLabel> labels;
  } cases[] = {
      {"[A B=0.5 A ]", {{2.0, "A"}, {0.5, "B"}}},
      {"[ ]", {}},
      {"[]", {}},
      {" /* a /* nested */ comment */\n[Yes No=0.250000000 ] ", {{1.0, "Yes"}, {0.25, "No"}}},
      {"[a A=3,]", {{1.0, "a"}, {3.0, "A"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchBuffer buffer;
    std::istringstream in(c.text);
    const TLabelList list = ReadLabelList(buffer, in);
    EXPECT_EQ(std::vector<TLabel>(list.Labels().begin(), list.Labels().end()), c.labels);
  }
  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"A ]", "Label list expected"},
      {"", "Label list expected"},
      {"[~Data]", "Label list expected"},
      {"[A=x]", "number-expected"},
      {"[A", "Unexpected end of file"},
      {"[A=]", "Unexpected special character"},
  };
  // Each text lacks a list, ends inside one, or has a bad value; the message names which.
  for (const auto& bad : errors) {
    SCOPED_TRACE(bad.text);
    ScratchBuffer buffer;
    std::istringstream in(bad.text);
    EXPECT_FILE_ERROR(ReadLabelList(buffer, in), bad.message);
  }
}

// A name holding a blank, a bracket, an equals sign or a tab, or an empty name, could not be read
// back as one token. It is refused before the file is opened, so the old contents remain.
TEST(Filer, NamesThatWouldNotReadBackAreRefusedBeforeWriting) {
  const std::string path = Path("badname.dat");
  for (const char* name : {"a b", "x]", "", "k=v", "tab\t"}) {
    SCOPED_TRACE(name);
    WriteFile(path, "untouched");
    Data d(1, 1, 0, true);
    d.AppendLabel(0, 1.0, "fine");
    d.AppendLabel(0, 1.0, name);
    EXPECT_TEXCEPTION(SaveDataSets(path, &d, nullptr), "Label name is not a single token",
                      "Bad Parameter", "SaveDataSets");
    EXPECT_TEXCEPTION(AppendDataRows(path, &d, nullptr), "Label name is not a single token",
                      "Bad Parameter", "AppendDataRows");
    std::ostringstream out;
    EXPECT_TEXCEPTION(WriteLabelList(out, *d.GetLabels(0)), "Label name is not a single token",
                      "Bad Parameter", "WriteLabelList");
    // The stream writer also checks every name before writing, so nothing of the list reaches the
    // stream.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(ReadFile(path), "untouched");
  }
}

// A list stands where the first object's outputs and the second's inputs
// would: objects with both have no file form, and are refused as arguments.
TEST(Filer, LabelsBesideColumnsOfTheirPlaceAreRefusedBeforeWriting) {
  const std::string path = Path("labelcolumns.dat");
  Data first(1, 1, 1, true), second(1, 1, 1, true), plain(1, 1, 1, false);
  const struct {
    const Data* first;
    const Data* second;
    const char* message;
  } cases[] = {
      {&first, nullptr, "First object keeps labels and has output columns"},
      {&plain, &second, "Second object keeps labels and has input columns"},
      {nullptr, &second, "Second object keeps labels and has input columns"},
  };
  // The path and stream forms of each writer both check the objects before writing a byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    WriteFile(path, "untouched");
    EXPECT_TEXCEPTION(SaveDataSets(path, c.first, c.second), c.message, "Bad Parameter", "SaveDataSets");
    EXPECT_TEXCEPTION(AppendDataRows(path, c.first, c.second), c.message, "Bad Parameter", "AppendDataRows");
    EXPECT_EQ(ReadFile(path), "untouched");
    std::ostringstream out;
    EXPECT_TEXCEPTION(WriteDataSets(out, c.first, c.second), c.message, "Bad Parameter", "WriteDataSets");
    EXPECT_TEXCEPTION(AppendDataRows(out, c.first, c.second), c.message, "Bad Parameter", "AppendDataRows");
    EXPECT_EQ(out.str(), "");
  }
}

TEST(Filer, AFirstNameWithATildeIsNotMistakenForAnEndTag) {
  TLabelList first("~a", 1.0), later("a", 1.0);
  first.AppendLabel("~b", 0.5);
  later.AppendLabel("~b", 0.5);
  // No inputs and expected outputs as labels, so each row is a list followed by one error value.
  const std::string entries = "[Rows = 2]\n[ExpectedOutputs = Labels]\n[Error = 1]";
  std::string rows;
  for (const TLabelList* list : {&first, &later}) {
    std::ostringstream out;
    WriteLabelList(out, *list);
    rows += out.str() + " 1\n";
  }
  // A list whose first name starts with a tilde opens with "[ ", so the reader cannot take "[~a"
  // for an end tag such as "[~Data]". Later names need no such space.
  EXPECT_EQ(rows, "[ ~a ~b=0.500000000 ]  1\n[a ~b=0.500000000 ]  1\n");
  const Loaded back = ReadText(DataSetText(entries, rows));
  ASSERT_EQ(back.status, SUCCESS);
  EXPECT_EQ(*back.first->GetLabels(0), first);
  EXPECT_EQ(*back.first->GetLabels(1), later);
}

TEST(Filer, WhatIsSavedLoadsEqualAndSavesToTheSameBytes) {
  // Numbers and labels in every combination of the two objects.
  auto labelled = [](int rows, int inputs, int outputs) {
    auto d = std::make_unique<Data>(rows, inputs, outputs, true);
    for (int r = 0; r < rows; ++r) {
      std::vector<double> in(static_cast<std::size_t>(inputs), r - 0.75),
          out(static_cast<std::size_t>(outputs), (r + 3) * 0.0625);
      TLabelList list("Yes", 1.0);
      if (r % 2 == 1) list.AppendLabel("Maybe", 0.5);
      if (r == 2) list = TLabelList();
      d->AppendRow(in, out, &list);
    }
    return d;
  };
  struct Case {
    const char* name;
    std::unique_ptr<Data> first, second;
  };
  Case cases[] = {
      {"numbers", First(4), Second(4)},
      {"first only", First(3), nullptr},
      {"second only", nullptr, Second(3)},
      {"expected labels", labelled(4, 2, 0), Second(4)},
      {"generated labels with errors", First(4), labelled(4, 0, 2)},
      {"both labelled", labelled(3, 1, 0), labelled(3, 0, 1)},
      {"labels alone", labelled(3, 0, 0), nullptr},
      {"no rows", First(0), Second(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("roundtrip.dat"), again = Path("roundtrip2.dat");
    ASSERT_EQ(SaveDataSets(path, c.first.get(), c.second.get()), SUCCESS);
    ScratchBuffer buffer;
    std::unique_ptr<Data> first, second;
    ASSERT_EQ(LoadDataSets(buffer, path, first, second), SUCCESS);
    ExpectSameData(first.get(), c.first.get());
    ExpectSameData(second.get(), c.second.get());
    if (first) {
      // After a load the current row is the last row read.
      EXPECT_EQ(first->GetCurrentRow(), first->GetLastRow());
    }
    ASSERT_EQ(SaveDataSets(again, first.get(), second.get()), SUCCESS);
    // Saving the loaded objects again must give the same bytes as the first save.
    EXPECT_EQ(ReadFile(again), ReadFile(path));
  }
}

// Lists may stand where the writer puts them, between the numbers, or after every number as in
// older files; both read alike.
TEST(Filer, ListsAfterTheNumbersStillRead) {
  // The writer's order and the order of older files read the same.
  const std::string entries =
      "[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n"
      "[GeneratedOutputs = 1]\n[Error = 1]";
  const Loaded written =
      ReadText(DataSetText(entries, "1   [A ]   2   3 \n4   [B=0.5 ]   5   6 \n"));
  const Loaded older = ReadText(DataSetText(entries, "1 2 3 [A ]\n4 5 6 [B=0.5]\n"));
  ASSERT_EQ(written.status, SUCCESS);
  ASSERT_EQ(older.status, SUCCESS);
  ExpectSameData(older.first.get(), written.first.get());
  ExpectSameData(older.second.get(), written.second.get());
  EXPECT_EQ(written.first->GetLabels(1)->Labels()[0], (TLabel{0.5, "B"}));
  EXPECT_EQ(written.second->GetOutputDatum(1, 0), 6.0);
}

// Rows may appear anywhere, and a repeat replaces the earlier value. The other entries must follow
// the order Inputs, ExpectedOutputs, GeneratedOutputs, Error, each once. Names and "Labels" match
// in any case, and Labels reads as -1.
TEST(Filer, HeaderEntriesFollowTheirOrder) {
  const struct {
    const char* text;
    int status;
    DataSetHeader header;
    const char* next;  // name of the statement handed back
  } cases[] = {
      {"[Inputs = 2] [Rows = 3] [ExpectedOutputs = 1] [Data]", SUCCESS, {3, 2, 1, 0, 0}, "Data"},
      {"[rows = 7] [EXPECTEDOUTPUTS = labels] [error = 2] [Data]", SUCCESS, {7, 0, -1, 0, 2},
       "Data"},
      {"[Rows = 2] [Rows = 5] [GeneratedOutputs = Labels] [x]", SUCCESS, {5, 0, 0, -1, 0}, "x"},
      {"[Rows = 3] [ExpectedOutputs = 1] [Inputs = 2] [Data]", ERR_FORMAT, {3, 0, 1, 0, 0},
       "Inputs"},
      {"[Inputs = 1] [Inputs = 1]", ERR_FORMAT, {-1, 1, 0, 0, 0}, "Inputs"},
      {"[Errors = 1]", ERR_FORMAT, {}, "Errors"},
      {"[Rows = 1 Inputs = 2]", ERR_FORMAT, {}, "Rows"},
  };
  // The statement that ends the header comes back in next, so the caller can go on from it: [Data]
  // normally, or an unknown one like [x].
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchBuffer buffer;
    std::istringstream in(c.text);
    DataSetHeader h;
    Statement next;
    EXPECT_EQ(ReadDataSetHeader(buffer, in, "DataSet", h, next), c.status);
    EXPECT_EQ(next.name, c.next);
    if (c.status == SUCCESS) {
      EXPECT_EQ(h.rows, c.header.rows);
      EXPECT_EQ(h.inputs, c.header.inputs);
      EXPECT_EQ(h.expectedOutputs, c.header.expectedOutputs);
      EXPECT_EQ(h.generatedOutputs, c.header.generatedOutputs);
      EXPECT_EQ(h.errors, c.header.errors);
    }
  }
  // Labels are accepted only for the two output counts. Inputs, Error and Rows refuse them.
  for (const char* text : {"[Inputs = Labels]", "[Error = -1]", "[Rows = labels]"}) {
    ScratchBuffer buffer;
    std::istringstream in(text);
    DataSetHeader h;
    Statement next;
    EXPECT_FILE_ERROR(ReadDataSetHeader(buffer, in, "DataSet", h, next), "No labels in inputs");
  }
}

TEST(Filer, MalformedFilesAreRefusedWithTheirMessage) {
  const std::string numbers = "[Rows = 2]\n[Inputs = 2]\n[ExpectedOutputs = 1]";
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"no data set block", "[Data]\n", "[DATASET] expected"},
      {"header out of order",
       DataSetText("[Rows = 2]\n[ExpectedOutputs = 1]\n[Inputs = 2]", "1 2 3\n4 5 6\n"),
       "[DATA] expected"},
      {"no rows entry", DataSetText("[Inputs = 1]", "1\n"), "[Rows = <integer>] expected"},
      {"rows end early", DataSetText(numbers, "1 2 3\n4 5\n"), "Token (number) expected"},
      {"a row too many", DataSetText(numbers, "1 2 3\n4 5 6\n7\n"), "End Tag expected"},
      {"not a number", DataSetText(numbers, "1 2 3\n4 five 6\n"), "number-expected"},
      {"no list", DataSetText("[Rows = 1]\n[Inputs = 1]\n[ExpectedOutputs = Labels]", "1 A\n"),
       "Label list expected"},
      {"text after the block", DataSetText(numbers, "1 2 3\n4 5 6\n") + "extra\n",
       "End Tag expected"},
      {"no end tags", "[DataSet]\n[Rows = 1]\n[Inputs = 1]\n[Data]\n1\n", "Unexpected end of file"},
      {"more rows than the bytes hold",
       DataSetText("[Rows = 2000000000]\n[Inputs = 3]\n[Error = 1]", "1 2 3\n"),
       "Data set declares more rows than the file holds"},
      {"labels need bytes too",
       DataSetText("[Rows = 100]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = Labels]",
                   "[][]\n"),
       "Data set declares more rows than the file holds"},
      {"rows beyond int", DataSetText("[Rows = 3000000000]\n[Inputs = 1]", ""),
       "Data set size out of range"},
      {"columns beyond int", DataSetText("[Rows = 1]\n[Inputs = 99999999999]", ""),
       "Data set size out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchBuffer buffer;
    std::istringstream in(c.text);
    // first starts filled to show that any fault leaves it reset to null.
    std::unique_ptr<Data> first = std::make_unique<Data>(1, 1, 1, false), second;
    EXPECT_FILE_ERROR(ReadDataSets(buffer, in, first, second), c.message);
    EXPECT_EQ(first, nullptr);
  }
}

// Three rows of one number, and the reader's buffer for one row.
TEST(Filer, FileAsLargeAsItClaimsStillMeetsTheBudget) {
  const std::string text = DataSetText("[Rows = 3]\n[Inputs = 1]", "1\n2\n3\n");
  // Worked: 3 rows of one double (24 bytes) plus one 8-byte row buffer makes 32. A limit of 32
  // passes and 31 is refused before anything is read.
  EXPECT_EQ(ReadText(text, DataSetLimits{32}).status, SUCCESS);
  ScratchBuffer buffer;
  std::istringstream in(text);
  std::unique_ptr<Data> first, second;
  EXPECT_FILE_ERROR(ReadDataSets(buffer, in, first, second, DataSetLimits{31}),
                    "Data set exceeds the reader's limit of 31 bytes");
}

// The byte count that a declared row must take is a lower bound, so even the shortest syntax for a
// row, with no blanks and empty lists, must not be taken for a file too short.
TEST(Filer, ShortestRowsAreNotMistakenForTooFewBytes) {
  // Numbers packed as tightly as the syntax allows, lists with no blanks.
  const Loaded packed = ReadText(
      "[DataSet][Rows=3][Inputs=1][ExpectedOutputs=Labels][GeneratedOutputs=1][Data]"
      "1[]2 3[]4 5[A]6[~Data][~DataSet]");
  ASSERT_EQ(packed.status, SUCCESS);
  EXPECT_EQ(packed.second->GetInputDatum(2, 0), 6.0);
  EXPECT_EQ(packed.first->GetLabels(2)->Count(), 1);
}

// LoadDataSet accepts only files with no second object. With generated or error columns it returns
// ERR_FORMAT and leaves data null.
TEST(Filer, LoadDataSetWantsAFirstObjectOnly) {
  const std::string path = Path("one.dat");
  WriteFile(path, DataSetText("[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = 1]",
                              "1 2 3\n4 5 6\n7 8 9\n"));
  ScratchBuffer buffer;
  std::unique_ptr<Data> data;
  ASSERT_EQ(LoadDataSet(buffer, path, data), SUCCESS);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetNumRows(), 3);
  EXPECT_EQ(data->GetNumDataRows(), 3);
  EXPECT_EQ(data->GetOutputDatum(2, 0), 9.0);

  WriteFile(path, DataSetText("[Rows = 1]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Error = 1]",
                              "1 2 3 4\n"));
  EXPECT_EQ(LoadDataSet(buffer, path, data), ERR_FORMAT);
  EXPECT_EQ(data, nullptr);
}

TEST(Filer, FilesThatCannotBeOpenedAreReported) {
  ScratchBuffer buffer;
  std::unique_ptr<Data> first, second;
  const std::string missing = Path("no such folder/x.dat");
  // The scratch folder itself cannot be opened as a file.
  const std::string folder = fs::path(Path("x")).parent_path().string();
  for (const std::string& path : {missing, folder}) {
    EXPECT_EQ(LoadDataSets(buffer, path, first, second), ERR_FILE_OPEN);
    std::int64_t offset = 0;
    EXPECT_EQ(LoadDataSetsRows(buffer, path, offset, 5, first, second), ERR_FILE_OPEN);
    // IdentifyFile reports an open failure as an error description rather than a status code.
    EXPECT_EQ(IdentifyFile(buffer, path)->ToText(), "(error :type file-read-error)");
  }
  auto d = First(2);
  EXPECT_EQ(SaveDataSets(missing, d.get(), nullptr), ERR_FILE_OPEN);
  EXPECT_EQ(WriteDataSetHeader(missing, 1, 1, 1, 1, 1), ERR_FILE_OPEN);
  EXPECT_EQ(AppendDataRows(missing, d.get(), nullptr), ERR_FILE_OPEN);
  EXPECT_EQ(WriteDataSetTrailer(missing), ERR_FILE_OPEN);
}

TEST(Filer, WriteFailuresAreNotReportedAsSuccess) {
  // /dev/full opens for writing, but every write to it fails.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto d = First(2000);
  EXPECT_EQ(SaveDataSets("/dev/full", d.get(), nullptr), ERR_FILE_WRITE);
  EXPECT_EQ(WriteDataSetHeader("/dev/full", 1, 1, 1, 1, 1), ERR_FILE_WRITE);
  EXPECT_EQ(AppendDataRows("/dev/full", d.get(), nullptr), ERR_FILE_WRITE);
  EXPECT_EQ(WriteDataSetTrailer("/dev/full"), ERR_FILE_WRITE);
}

// Row counts of 5 and 4, no objects at all, or a negative row count are size faults. They are
// found before the file is opened, so its contents stay.
TEST(Filer, SizeFaultsLeaveTheFileUntouched) {
  const std::string path = Path("size.dat");
  auto five = First(5);
  auto four = Second(4);
  const std::function<int()> calls[] = {
      [&] { return SaveDataSets(path, five.get(), four.get()); },
      [&] { return SaveDataSets(path, nullptr, nullptr); },
      [&] { return AppendDataRows(path, five.get(), four.get()); },
      [&] { return WriteDataSetHeader(path, 1, 1, 1, 1, -1); },
  };
  for (const auto& call : calls) {
    WriteFile(path, "untouched");
    EXPECT_EQ(call(), ERR_SIZE);
    EXPECT_EQ(ReadFile(path), "untouched");
  }
}

// A file of 100 rows: two inputs and one output, one generated output and
// one error; comments between some rows.
std::string HundredRows() {
  const std::string path = Path("hundred.dat");
  auto first = First(100);
  auto second = Second(100);
  // EXPECT rather than ASSERT, because a function returning a value cannot use ASSERT.
  EXPECT_EQ(SaveDataSets(path, first.get(), second.get()), SUCCESS);
  return path;
}

// LoadDataSetsRows reads up to the asked count from offset and moves offset past what it read. A
// call that returns zero rows marks the end. With stretches of 40 the counts run 40, 40, 20, 0.
TEST(Filer, StretchesGiveTheSameRowsAsOneRead) {
  const std::string path = HundredRows();
  ScratchBuffer buffer;
  std::unique_ptr<Data> all, allSecond;
  std::int64_t offset = 0;
  ASSERT_EQ(LoadDataSetsRows(buffer, path, offset, 100, all, allSecond), SUCCESS);
  ASSERT_EQ(all->GetNumDataRows(), 100);
  const std::int64_t end = offset;

  for (int stretch : {50, 40, 1}) {
    SCOPED_TRACE(stretch);
    offset = 0;
    int row = 0;
    for (;;) {
      std::unique_ptr<Data> first, second;
      ASSERT_EQ(LoadDataSetsRows(buffer, path, offset, stretch, first, second), SUCCESS);
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      const int n = first->GetNumDataRows();
      EXPECT_EQ(second->GetNumDataRows(), n);
      EXPECT_LE(n, stretch);
      if (n == 0) break;
      for (int r = 0; r < n; ++r, ++row) {
        EXPECT_EQ(first->GetInputDatum(r, 1), all->GetInputDatum(row, 1));
        EXPECT_EQ(first->GetOutputDatum(r, 0), all->GetOutputDatum(row, 0));
        EXPECT_EQ(second->GetOutputDatum(r, 0), allSecond->GetOutputDatum(row, 0));
      }
      ASSERT_LE(row, 100);
    }
    EXPECT_EQ(row, 100);
    // However the rows are cut, the final offset equals that of one full read.
    EXPECT_EQ(offset, end);
  }
}

TEST(Filer, StretchesReadListsOfObjectsNotCreated) {
  const std::string path = Path("labelstretch.dat");
  // The first object has no columns but keeps labels, so the file holds lists where its outputs
  // would be.
  Data labels(3, 0, 0, true), second(3, 1, 1, false);
  for (int r = 0; r < 3; ++r) {
    TLabelList list("L", r);
    const double g[] = {double(r)}, e[] = {r * 10.0};
    labels.AppendRow({}, {}, &list);
    second.AppendRow(g, e);
  }
  ASSERT_EQ(SaveDataSets(path, &labels, &second), SUCCESS);
  ScratchBuffer buffer;
  std::unique_ptr<Data> a, b, only;
  std::int64_t offset = 0;
  ASSERT_EQ(LoadDataSetsRows(buffer, path, offset, 2, a, b), SUCCESS);
  // The lists are read past, yet no first object is created for them.
  EXPECT_EQ(a, nullptr);
  ASSERT_EQ(b->GetNumDataRows(), 2);
  EXPECT_EQ(b->GetOutputDatum(1, 0), 10.0);
  ASSERT_EQ(LoadDataSetRows(buffer, path, offset, 2, only), SUCCESS);
  EXPECT_EQ(only, nullptr);
  // Room for the rows asked for, but never more than the file can hold.
  offset = 0;
  ASSERT_EQ(LoadDataSetsRows(buffer, path, offset, 5, a, b), SUCCESS);
  // Room is made for the 5 rows asked for, though only 3 are filled.
  EXPECT_EQ(b->GetNumRows(), 5);
  EXPECT_EQ(b->GetNumDataRows(), 3);
  offset = 0;
  ASSERT_EQ(LoadDataSetsRows(buffer, path, offset, INT_MAX, a, b), SUCCESS);
  EXPECT_EQ(b->GetNumDataRows(), 3);
  // An INT_MAX request is limited by the file's size, so the allocation stays below the file's
  // byte count.
  EXPECT_LT(b->GetNumRows(), static_cast<int>(fs::file_size(path)));

  // A negative offset, or one far beyond the file, is a size fault. So is a negative row count.
  for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{1} << 40}) {
    offset = bad;
    EXPECT_EQ(LoadDataSetsRows(buffer, path, offset, 2, a, b), ERR_SIZE);
  }
  offset = 0;
  EXPECT_EQ(LoadDataSetsRows(buffer, path, offset, -1, a, b), ERR_SIZE);
}

// Input as a pipe delivers it: a few bytes at a time, no seeking, and only
// the character just read can be put back.
class TrickleBuf : public std::streambuf {
 public:
  // Starts with one slot before the read position, so the first underflow has a character to keep
  // for put-back. The base seek functions are not overridden and fail, so the stream cannot seek.
  explicit TrickleBuf(std::string text) : text_(std::move(text)) { setg(buf_, buf_ + 1, buf_ + 1); }

 protected:
  int_type underflow() override {
    if (at_ == text_.size()) return traits_type::eof();
    // Keeps the last character delivered in the slot before the new bytes, so exactly one
    // character can be put back.
    buf_[0] = gptr()[-1];
    // At most 3 new bytes per refill, so tokens are split across refills.
    const std::size_t n = std::min<std::size_t>(3, text_.size() - at_);
    text_.copy(buf_ + 1, n, at_);
    at_ += n;
    setg(buf_, buf_ + 1, buf_ + 1 + n);
    return traits_type::to_int_type(buf_[1]);
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  char buf_[4] = {};
};

// A first object with labels and a second with numbers, as recall writes
// them, read in stretches of every size from a stream that cannot seek.
TEST(Filer, StreamStretchesGiveTheRowsOfOneRead) {
  Data labels(10, 2, 0, true);
  auto second = Second(10);
  for (int r = 0; r < 10; ++r) {
    TLabelList list("L" + std::to_string(r % 3), r * 0.5);
    const double in[] = {r + 0.5, -r * 0.25};
    labels.AppendRow(in, {}, &list);
  }
  std::ostringstream text;
  ASSERT_EQ(WriteDataSets(text, &labels, second.get()), SUCCESS);
  const Loaded whole = ReadText(text.str());
  ASSERT_EQ(whole.status, SUCCESS);

  for (int stretch : {1, 3, 10, 1000}) {
    SCOPED_TRACE(stretch);
    TrickleBuf trickle(text.str());
    std::istream in(&trickle);
    ScratchBuffer buffer;
    // The reader takes the header on construction; ReadRows then returns stretches of rows until
    // it returns 0.
    TDataSetReader reader(buffer, in);
    EXPECT_EQ(reader.Header().rows, 10);
    // A labels count reads back as the kLabelColumns marker.
    EXPECT_EQ(reader.Header().expectedOutputs, kLabelColumns);
    int row = 0;
    for (;;) {
      std::unique_ptr<Data> a, b;
      const int n = reader.ReadRows(stretch, a, b);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(a->GetNumRows(), n);
      if (n == 0) break;
      // RowsLeft counts the declared rows not yet delivered.
      EXPECT_EQ(reader.RowsLeft(), 10 - row - n);
      for (int r = 0; r < n; ++r, ++row) {
        EXPECT_EQ(a->GetInputDatum(r, 0), whole.first->GetInputDatum(row, 0));
        EXPECT_EQ(*a->GetLabels(r), *whole.first->GetLabels(row));
        EXPECT_EQ(b->GetOutputDatum(r, 0), whole.second->GetOutputDatum(row, 0));
      }
      // In each stretch the current row is its last filled row.
      EXPECT_EQ(a->GetCurrentRow(), n - 1);
    }
    EXPECT_EQ(row, 10);
  }
}

// A fault is found in the stretch that reaches it; the stretches before it
// have been delivered.
TEST(Filer, StreamStretchesFailWhereTheFaultIs) {
  const std::string numbers = "[Rows = 3]\n[Inputs = 1]";
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"rows end early", DataSetText(numbers, "1\n2\n"), "Token (number) expected"},
      {"text after the block", DataSetText(numbers, "1\n2\n3\n") + "extra\n", "End Tag expected"},
      {"no end tags", "[DataSet]\n[Rows = 3]\n[Inputs = 1]\n[Data]\n1 2 3\n", "Unexpected end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrickleBuf trickle(c.text);
    std::istream in(&trickle);
    ScratchBuffer buffer;
    TDataSetReader reader(buffer, in);
    std::unique_ptr<Data> a, b;
    // Rows 1 and 2 are sound in every case, so the first stretch succeeds. Line breaks do not
    // separate rows, so "1 2 3" also gives two rows here.
    ASSERT_EQ(reader.ReadRows(2, a, b), 2);
    EXPECT_EQ(a->GetInputDatum(1, 0), 2.0);
    EXPECT_FILE_ERROR(reader.ReadRows(2, a, b), c.message);
  }
  std::istringstream in(DataSetText(numbers, "1\n2\n3\n"));
  ScratchBuffer buffer;
  TDataSetReader reader(buffer, in);
  std::unique_ptr<Data> a, b;
  // A negative count is a size fault, with nothing read.
  EXPECT_EQ(reader.ReadRows(-1, a, b), ERR_SIZE);
}

// A stream of unknown length is read in pieces that the rows are there to
// fill: longer than one piece it reads back every row and label, and a few
// bytes declaring 300 million rows (2.4 GB) claim no memory for them.
TEST(Filer, StreamOfUnknownLengthAllocatesOnlyForRowsItHas) {
  constexpr int kRows = 70000;
  Data labels(kRows, 1, 0, true);
  auto second = Second(kRows);
  for (int r = 0; r < kRows; ++r) {
    const TLabelList list("L" + std::to_string(r % 7), r);
    const double in[] = {r * 0.5};
    // Every fifth row gets no list.
    labels.AppendRow(in, {}, r % 5 == 0 ? nullptr : &list);
  }
  std::ostringstream text;
  ASSERT_EQ(WriteDataSets(text, &labels, second.get()), SUCCESS);
  {
    TrickleBuf trickle(text.str());
    std::istream in(&trickle);
    ScratchBuffer buffer;
    std::unique_ptr<Data> a, b;
    ASSERT_EQ(ReadDataSets(buffer, in, a, b), SUCCESS);
    EXPECT_EQ(a->GetNumRows(), kRows);
    EXPECT_EQ(a->GetCurrentRow(), kRows - 1);
    std::ostringstream again;
    ASSERT_EQ(WriteDataSets(again, a.get(), b.get()), SUCCESS);
    // EXPECT_TRUE keeps a failure from printing both very long texts.
    EXPECT_TRUE(again.str() == text.str());
  }

  // 300 million declared rows of one double would take 2.4 GB. Only two are present, so the read
  // fails at the third, and memory must not have grown by the declared size.
  TrickleBuf trickle(DataSetText("[Rows = 300000000]\n[Inputs = 1]", "1\n2\n"));
  std::istream in(&trickle);
  ScratchBuffer buffer;
  std::unique_ptr<Data> a, b;
  const long before = test::PeakResidentKB();
  EXPECT_FILE_ERROR(ReadDataSets(buffer, in, a, b), "Token (number) expected");
  EXPECT_LT(test::PeakResidentKB() - before, 64 * 1024) << "peak resident memory grew by more than 64 MB";
}

// Files of a few bytes whose header declares rows or columns by the
// million, within the reader's real budget: every way of reading them
// either reads what is there or refuses the file, and none claims memory
// for what is only declared (each would take 1 to 16 GB).
TEST(Filer, SizesAFileOnlyDeclaresClaimNoMemory) {
  // For example, 60000 × 16000 doubles would take about 7.7 GB, while the file holds one value.
  const std::string texts[] = {
      DataSetText("[Rows = 1]\n[Inputs = 100000000]", "0.5\n"),
      DataSetText("[Rows = 60000]\n[Inputs = 16000]", "0.5\n"),
      DataSetText("[Rows = 0]\n[ExpectedOutputs = 1]\n[GeneratedOutputs = 0]\n[Error = 2135251520]", ""),
      DataSetText("[Rows = 0]\n[Inputs = 489581520]", ""),
      DataSetText("[Rows = 0]\n[ExpectedOutputs = 489581520]", ""),
      DataSetText("[Rows = 2]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 200000000]", "[A] 1\n"),
  };
  const std::string path = Path("declared.dat");
  const std::function<void(const std::string&)> reads[] = {
      [](const std::string& text) { ReadText(text); },
      [](const std::string& text) {
        TrickleBuf trickle(text);
        std::istream in(&trickle);
        ScratchBuffer buffer;
        std::unique_ptr<Data> a, b;
        ReadDataSets(buffer, in, a, b);
      },
      [&](const std::string&) {
        ScratchBuffer buffer;
        std::unique_ptr<Data> a, b;
        LoadDataSets(buffer, path, a, b);
      },
      [&](const std::string&) {
        ScratchBuffer buffer;
        std::unique_ptr<Data> a, b;
        // Stretches are read both from the start and from an offset inside the header text.
        for (const std::int64_t start : {0, 3}) {
          std::int64_t offset = start;
          LoadDataSetsRows(buffer, path, offset, 1000, a, b);
        }
      },
  };
  const long before = test::PeakResidentKB();
  for (const std::string& text : texts) {
    WriteFile(path, text);
    for (std::size_t way = 0; way < std::size(reads); ++way) {
      SCOPED_TRACE(text + "read " + std::to_string(way));
      // Whether a read succeeds or is refused does not matter here; only the peak memory after it
      // does.
      try {
        reads[way](text);
      } catch (const FileTools::Error&) {
      }
      ASSERT_LT(test::PeakResidentKB() - before, 64 * 1024) << "peak resident memory grew by more than 64 MB";
    }
  }
}

TEST(Filer, StreamWritersGiveTheBytesOfOneWrite) {
  auto first = First(10);
  auto second = Second(10);
  std::ostringstream whole;
  ASSERT_EQ(WriteDataSets(whole, first.get(), second.get()), SUCCESS);

  std::ostringstream pieces;
  ASSERT_EQ(WriteDataSetHeader(pieces, 2, 1, 1, 1, 10), SUCCESS);
  // Stretches of 4, 4 and 2 rows, copied from the whole objects, must give the bytes of one write.
  for (int from = 0; from < 10; from += 4) {
    const int n = std::min(4, 10 - from);
    Data a(n, 2, 1, false), b(n, 1, 1, false);
    std::vector<double> in(2), out(1), g(1), e(1);
    for (int r = from; r < from + n; ++r) {
      first->GetInputRow(r, in);
      first->GetOutputRow(r, out);
      second->GetInputRow(r, g);
      second->GetOutputRow(r, e);
      a.AppendRow(in, out);
      b.AppendRow(g, e);
    }
    ASSERT_EQ(AppendDataRows(pieces, &a, &b), SUCCESS);
  }
  ASSERT_EQ(WriteDataSetTrailer(pieces), SUCCESS);
  EXPECT_EQ(pieces.str(), whole.str());

  std::ostringstream sizes;
  EXPECT_EQ(WriteDataSetHeader(sizes, 1, 1, 1, 1, -1), ERR_SIZE);
  // 10 rows against 4 is a size fault, and nothing reaches the stream.
  EXPECT_EQ(AppendDataRows(sizes, first.get(), Second(4).get()), ERR_SIZE);
  EXPECT_EQ(sizes.str(), "");

  std::ostringstream failed;
  // With the stream already failed, each writer reports ERR_FILE_WRITE.
  failed.setstate(std::ios::badbit);
  EXPECT_EQ(WriteDataSetHeader(failed, 1, 1, 1, 1, 1), ERR_FILE_WRITE);
  EXPECT_EQ(AppendDataRows(failed, first.get(), nullptr), ERR_FILE_WRITE);
  EXPECT_EQ(WriteDataSetTrailer(failed), ERR_FILE_WRITE);
}

TEST(Filer, IdentifyFileTellsDataSetsFromNetworks) {
  ScratchBuffer buffer;
  const std::string path = Path("identify.dat");
  // A data set header is summarised with labels as -1. Lower-case [dataset] followed by entries
  // out of order is a bad header, both network forms are recognised, and any other block name is
  // echoed back.
  const struct {
    std::string text;
    const char* result;
  } cases[] = {
      {DataSetText("[Rows = 3]\n[Inputs = 2]\n[ExpectedOutputs = Labels]\n[Error = 1]", ""),
       "(data :rows 3 :inputs 2 :actual-outputs -1 :calc-outputs 0 :errors 1)"},
      {"[dataset]\n[Error = 1]\n[Inputs = 2]\n", "(error :type bad-header)"},
      {"/* a network */ [Network]\n", "network"},
      {"[FormatVersion = 1.0]\n[NeuralNetwork]\n[NetworkType = Mirk]\n", "network"},
      {"[MirkLabels]\n", "(error :type unknown-header :header MirkLabels)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    WriteFile(path, c.text);
    EXPECT_EQ(IdentifyFile(buffer, path)->ToText(), c.result);
  }
  WriteFile(path, "words first\n");
  // Text before any block is a read fault rather than an identification.
  EXPECT_FILE_ERROR(IdentifyFile(buffer, path), "start of block expected");
}

}  // namespace
}  // namespace mirk
