/*
 * Checks how CSV text becomes training and recall data. ReadCsvTable types each column: whether it
 * is numeric, its sorted categories and its count of missing fields. PlanForTraining picks input
 * and target variables from that table, and a TCsvPlan's Convert then turns the rows into a Data
 * object. Categorical inputs become category indexes and categorical targets become one-hot
 * outputs. A plan rebuilt from stored variables must be given a header with Bind before Convert,
 * because Bind maps each variable to a file column. Faults in the data arrive as FileTools::Error
 * with the file name and line; contradictory plans throw "Bad Parameter" exceptions.
 */
#include "FileHandler/CsvPlan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

using Rows = std::vector<std::vector<double>>;

// Every table built here carries the file name data.csv, so ExpectFault's check of the file name
// holds for any fault raised from it.
CsvTable Table(const std::string& text) {
  std::istringstream in(text);
  CsvOptions options;
  options.fileName = "data.csv";
  return ReadCsvTable(in, options);
}

// The inputs and the outputs of every row of a data set.
std::pair<Rows, Rows> Cells(const Data& data) {
  Rows inputs, outputs;
  // Walks only the rows that hold data (GetNumDataRows), which can be fewer than the rows a Data
  // object has room for.
  for (int r = 0; r < data.GetNumDataRows(); ++r) {
    // Each buffer is sized to the object's input or output count before the row is copied into it.
    std::vector<double> in(static_cast<std::size_t>(data.GetNumInputs()));
    std::vector<double> out(static_cast<std::size_t>(data.GetNumOutputs()));
    data.GetInputRow(r, in);
    data.GetOutputRow(r, out);
    inputs.push_back(in);
    outputs.push_back(out);
  }
  return {inputs, outputs};
}

// Expects `convert` to throw FileTools::Error with the message at the line.
template <typename Step>
void ExpectFault(Step&& step, const std::string& message, long line) {
  // If step returns without throwing, the test fails. An exception of any other type is not caught
  // and leaves the test.
  try {
    step();
    ADD_FAILURE() << "no error: " << message;
  } catch (const FileTools::Error& e) {
    EXPECT_EQ(e.GetMessage(), message);
    EXPECT_EQ(e.GetLine(), line);
    EXPECT_EQ(e.GetFileName(), "data.csv");
  }
}

// As pandas' to_csv writes a frame with its index: an unnamed first column,
// missing values as empty fields.
const char kIris[] =
    ",sepal length (cm),colour,species,price\n"
    "0,5.1,red,setosa,10\n"
    "1,4.9,blue,versicolor,\n"
    "2,6.3,red,virginica,12.5\n"
    "3,5.8,blue,setosa,NA\n";

TEST(CsvPlan, TrainingTypesColumnsAndTurnsClassesOneHot) {
  const CsvTable table = Table(kIris);
  // In kIris the unnamed index column, colour and species are text. Price is empty in data row 1
  // and "NA" in data row 3, and both count as missing, so types[4].missing is 2.
  ASSERT_EQ(table.types.size(), 5u);
  EXPECT_TRUE(table.types[1].numeric);
  EXPECT_FALSE(table.types[2].numeric);
  EXPECT_EQ(table.types[2].categories, (std::vector<std::string>{"blue", "red"}));
  EXPECT_EQ(table.types[4].missing, 2);

  // Every named column but the target is an input; the index is left out.
  const TCsvPlan plan = PlanForTraining(table, {.targets = {"species"}});
  // With only a target named, the inputs are sepal length, colour and price, in header order; the
  // index column has no name and so is never chosen.
  ASSERT_EQ(plan.NumInputs(), 3);
  EXPECT_EQ(plan.Inputs()[0].name, "sepal length (cm)");
  EXPECT_EQ(plan.Inputs()[1].kind, CsvKind::Categorical);
  EXPECT_EQ(plan.Inputs()[2].name, "price");
  EXPECT_EQ(plan.Targets()[0].categories, (std::vector<std::string>{"setosa", "versicolor", "virginica"}));
  // Three outputs because species is one-hot over its three sorted classes.
  EXPECT_EQ(plan.NumOutputs(), 3);
  EXPECT_TRUE(plan.ReadsTargets());

  // Drop skips data rows 1 and 3, where price is missing, and kept.rows records which table rows
  // survived.
  const CsvConverted kept = plan.Convert(table.rows, CsvMissing::Drop);
  EXPECT_EQ(kept.dropped, 2);
  EXPECT_EQ(kept.rows, (std::vector<int>{0, 2}));
  ASSERT_EQ(kept.data->GetNumRows(), 2);
  // Worked: row 0 is 5.1, then red as index 1 of {blue, red}, then 10; setosa becomes {1, 0, 0}.
  // Row 2 is virginica, which becomes {0, 0, 1}.
  EXPECT_EQ(Cells(*kept.data), (std::pair<Rows, Rows>{{{5.1, 1, 10}, {6.3, 1, 12.5}}, {{1, 0, 0}, {0, 0, 1}}}));
  ExpectFault([&] { plan.Convert(table.rows, CsvMissing::Refuse); }, "Missing value in column \"price\"", 3);
}

TEST(CsvPlan, PandasFilesTypeAsPandasReadsThem) {
  // Written by pandas 1.5 from one frame: to_csv() as it is, and with
  // sep=";", index=False, CRLF, na_rep="NA", every text quoted and a byte
  // order mark. What pandas read back is written beside each check.
  const std::vector<std::string> names = {"sepal length (cm)", "température", "Größe", "note", "a=b/c", "species"};
  for (const char* file : {"pandas-default.csv", "pandas-excel.csv"}) {
    SCOPED_TRACE(file);
    std::ifstream in(std::string(MIRK_TEST_DATA_DIR) + "/csv/" + file, std::ios::binary);
    CsvTable table = ReadCsvTable(in);
    // Only the default file has pandas' index as an extra first column, making 7 header columns.
    // indexed is then 1 and shifts every column lookup by one.
    const bool indexed = table.header.Columns() == 7;
    // Maps a column number of the shared frame to its column in this file.
    const auto type = [&](int column) { return table.types[static_cast<std::size_t>(column + indexed)]; };
    EXPECT_EQ(std::vector<std::string>(table.header.names.begin() + indexed, table.header.names.end()), names);
    EXPECT_EQ(table.rows.Size(), 6);
    // float64, int64, object, object, float64, object
    const bool numeric[] = {true, true, false, false, true, false};
    // isna().sum()
    const int missing[] = {1, 0, 1, 1, 1, 0};
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(type(c).numeric, numeric[c]) << c;
      EXPECT_EQ(type(c).missing, missing[c]) << c;
    }
    // sorted(unique()) of the object columns
    EXPECT_EQ(type(2).categories, (std::vector<std::string>{"groß", "klein", "mittel"}));
    EXPECT_EQ(type(3).categories,
              (std::vector<std::string>{"NA-ish", "plain", "say \"hi\"", "two\nlines", "with, comma"}));
    EXPECT_EQ(type(5).categories, (std::vector<std::string>{"setosa", "versicolor", "virginica"}));
    // The field keeps its text as written, all 17 significant digits, and is not rounded through a
    // double.
    EXPECT_EQ(table.rows.Field(4, indexed), "0.30000000000000004");

    // Only the two named inputs are read, so only missing values in these columns or the target
    // drop a row.
    const TCsvPlan plan = PlanForTraining(table, {.targets = {"species"}, .inputs = {"sepal length (cm)", "Größe"}});
    const CsvConverted kept = plan.Convert(table.rows, CsvMissing::Drop);
    // Data rows 2 and 3 each lack a value in one of the chosen columns, which leaves table rows 0,
    // 1, 4 and 5.
    EXPECT_EQ(kept.rows, (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(Cells(*kept.data).first, (Rows{{5.1, 1}, {4.9, 0}, {0.30000000000000004, 0}, {1e-7, 1}}));
  }
}

TEST(CsvPlan, CategoriesSortAsScikitLearnsClasses) {
  // Text by its bytes; numbers named categorical by value, "1" and "1.0" alike.
  const CsvTable table = Table("t,n,y\nb,10,1\nB,9,2\na,1.0,3\n10,1,4\n9,+9,5\n\xC3\xA9,1e1,6\n");
  // Text categories sort by their bytes, so "10" precedes "9", upper case precedes lower case, and
  // the two high bytes sort last.
  EXPECT_EQ(table.types[0].categories, (std::vector<std::string>{"10", "9", "B", "a", "b", "\xC3\xA9"}));
  // The three lists are targets, inputs and the columns named categorical. n is numeric, but
  // naming it categorical makes each distinct value a category.
  const TCsvPlan plan = PlanForTraining(table, {{"y"}, {"t", "n"}, {"n"}});
  // 10, 1e1 and "10" are one value, as are 1 and 1.0, and 9 and +9, so three categories remain,
  // ordered by value rather than by text.
  EXPECT_EQ(plan.Inputs()[1].categories, (std::vector<std::string>{"1", "9", "10"}));
  EXPECT_TRUE(plan.Inputs()[1].numericCategories);
  const auto [inputs, outputs] = Cells(*plan.Convert(table.rows, CsvMissing::Refuse).data);
  // Worked: row 0 has t = "b", index 4 in the sorted list, and n = 10, index 2, giving {4, 2}. Row
  // 2 has "a", index 3, and "1.0", index 0, giving {3, 0}.
  EXPECT_EQ(inputs, (Rows{{4, 2}, {2, 1}, {3, 0}, {0, 0}, {1, 1}, {5, 2}}));
  // A numeric target passes through as its value.
  EXPECT_EQ(outputs, (Rows{{1}, {2}, {3}, {4}, {5}, {6}}));
}

TEST(CsvPlan, RebuiltFromStoredNamesItReadsRecallFiles) {
  using V = CsvVariable;
  // Inputs are colour (two categories) and size. Targets are species (two classes) and price.
  const TCsvPlan stored({V::Categorical("colour", {"blue", "red"}), V::Numeric("size")},
                        {V::Categorical("species", {"setosa", "virginica"}), V::Numeric("price")});
  // species takes two one-hot outputs and price one, so there are 3 outputs, and target 1 (price)
  // starts at output 2.
  EXPECT_EQ(stored.NumOutputs(), 3);
  EXPECT_EQ(stored.FirstOutput(1), 2);

  // Any column order, extra columns passed over; no targets in the file.
  TCsvPlan plan = stored;
  const CsvTable noTargets = Table("id,size,colour\n7,2.5,red\n8,1,blue\n");
  // Bind with false needs only the input columns in the header. Targets are not read even if
  // present.
  plan.Bind(noTargets.header, false);
  EXPECT_FALSE(plan.ReadsTargets());
  // colour lies at file column 2 and size at column 1; the id column is passed over.
  EXPECT_EQ(std::vector<int>(plan.InputColumns().begin(), plan.InputColumns().end()), (std::vector<int>{2, 1}));
  const CsvConverted recalled = plan.Convert(noTargets.rows, CsvMissing::Refuse);
  EXPECT_EQ(recalled.data->GetNumOutputs(), 0);
  // red is index 1 of {blue, red}, so the first row reads {1, 2.5}.
  EXPECT_EQ(Cells(*recalled.data).first, (Rows{{1, 2.5}, {0, 1}}));
  // Asking for targets makes a missing target column a fault on the header line.
  ExpectFault([&] { plan.Bind(noTargets.header, true); }, "Column \"species\" is not in the header", 1);

  // With the targets, they are read; faults name line, column and value.
  const CsvTable withTargets = Table(
      "price,species,colour,size\n1,setosa,red,2\n2,virginica,blue,3\n3,setosa,green,1\n4,x,red,1\n5,setosa,red,big\n");
  // Rebinding to a header that holds the targets makes Convert fill the outputs as well.
  plan.Bind(withTargets.header, true);
  EXPECT_TRUE(plan.ReadsTargets());
  CsvRows rows;
  for (int r = 0; r < 2; ++r) rows.AppendRow(withTargets.rows.Fields(r), withTargets.rows.Line(r));
  // Worked: setosa {1, 0} followed by price 1, then virginica {0, 1} followed by price 2.
  EXPECT_EQ(Cells(*plan.Convert(rows, CsvMissing::Refuse).data).second, (Rows{{1, 0, 1}, {0, 1, 2}}));
  ExpectFault([&] { plan.Convert(withTargets.rows, CsvMissing::Drop); },
              "Category \"green\" of column \"colour\" was not seen in training", 4);
  rows.Clear();
  for (int r = 3; r < 5; ++r) rows.AppendRow(withTargets.rows.Fields(r), withTargets.rows.Line(r));
  ExpectFault([&] { plan.Convert(rows, CsvMissing::Drop); }, "Class \"x\" of column \"species\" was not seen in training",
              5);
  rows.Clear();
  rows.AppendRow(withTargets.rows.Fields(4), withTargets.rows.Line(4));
  // Text in a numeric input is a fault even under Drop.
  ExpectFault([&] { plan.Convert(rows, CsvMissing::Drop); }, "Text \"big\" in numeric column \"size\"", 6);

  const CsvTable lacking = Table("colour,price\nred,1\n");
  // The fault names the first plan input that the header lacks.
  ExpectFault([&] { plan.Bind(lacking.header, false); }, "Column \"size\" is not in the header", 1);

  // Without a header the inputs are the first columns, in the plan's order.
  std::istringstream bare("red,2.5,extra\n");
  CsvOptions options;
  // Without a header, Bind takes plan inputs by position: colour is field 0 and size is field 1,
  // and the third field is ignored.
  options.header = false;
  options.fileName = "data.csv";
  CsvTable headerless = ReadCsvTable(bare, options);
  plan.Bind(headerless.header, false);
  EXPECT_EQ(Cells(*plan.Convert(headerless.rows, CsvMissing::Refuse).data).first, (Rows{{1, 2.5}}));
  const TCsvPlan wide({V::Numeric("a"), V::Numeric("b"), V::Numeric("c"), V::Numeric("d")}, {});
  // Bind changes the plan, so it works on a copy of the const plan.
  TCsvPlan widePlan = wide;
  // Four inputs by position need at least four fields; the first absent one is named.
  ExpectFault([&] { widePlan.Bind(headerless.header, false); },
              "Rows have 3 fields, fewer than the 4 inputs: no column \"d\"", 1);
}

TEST(CsvPlan, RefusesPlansThatCannotBe) {
  using V = CsvVariable;
  const V colour = V::Categorical("colour", {"red", "blue"});
  struct Case {
    std::vector<V> inputs, targets;
    const char* message;
  };
  // Each case builds a TCsvPlan whose variables contradict each other, and each is refused in the
  // constructor.
  const Case cases[] = {
      {{V::Numeric("")}, {}, "A plan's column needs a name"},
      {{V::Numeric("a"), V::Numeric("a")}, {}, "Column \"a\" is an input twice"},
      {{}, {V::Numeric("y"), colour, V::Numeric("y")}, "Column \"y\" is a target twice"},
      {{V::Numeric("y")}, {V::Numeric("y")}, "Column \"y\" is both an input and a target"},
      {{V::Categorical("c", {})}, {}, "Categorical column \"c\" has no categories"},
      {{V::Categorical("c", {"red", "blue", "red"})}, {}, "Category \"red\" of column \"c\" is given twice"},
      {{V::Categorical("n", {"1", "1.0"}, true)}, {}, "Category \"1.0\" of column \"n\" is given twice"},
      {{colour, V::Categorical("n", {"x"}, true)}, {}, "Category \"x\" of column \"n\" is not a number"},
  };
  // Each refusal is a "Bad Parameter" exception raised by the constructor, with the case's
  // message.
  for (const Case& c : cases)
    EXPECT_TEXCEPTION(TCsvPlan(c.inputs, c.targets), c.message, "Bad Parameter", "TCsvPlan");

  const CsvTable table = Table("a,b,c,one\n1,x,2,k\n3,y,4,k\n");
  struct Choice {
    CsvTrainingColumns columns;
    const char* message;
  };
  // Each choice lists targets, inputs and the columns named categorical; each is wrong before any
  // data is read.
  const Choice choices[] = {
      {{{}, {}, {}}, "Training needs a target column"},
      {{{"a", "a"}, {}, {}}, "Column \"a\" is named twice"},
      {{{"a"}, {"a", "b"}, {}}, "Column \"a\" is both an input and a target"},
      {{{"a"}, {"b"}, {"c"}}, "Column \"c\" is named categorical but is no input or target"},
  };
  for (const Choice& c : choices)
    EXPECT_TEXCEPTION(PlanForTraining(table, c.columns), c.message, "Bad Parameter", "PlanForTraining");
  // The one-category column fault depends on the data, so it is a FileTools::Error on the header
  // line rather than a parameter exception.
  ExpectFault([&] { PlanForTraining(table, {{"a"}, {"b", "one"}, {}}); },
              "Column \"one\" has a single category, \"k\": a categorical column needs two or more", 1);
  ExpectFault([&] { PlanForTraining(table, {{"price"}, {}, {}}); }, "Column \"price\" is not in the header", 1);
  const CsvTable unnamed = Table(",y\n1,2\n");
  // With y as target and the first column unnamed, no column is left to be an input.
  ExpectFault([&] { PlanForTraining(unnamed, {{"y"}, {}, {}}); }, "No input columns: every named column is a target",
              1);
}

}  // namespace
}  // namespace mirk
