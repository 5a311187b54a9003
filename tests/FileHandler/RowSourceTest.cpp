/*
 * Checks that row sources give the same rows whether they come from a DataSet-format stream or a
 * CSV file, for several chunk sizes. Drain pulls chunks with ReadRows until Done, checks each
 * chunk's shape against the source, and collects its rows in order. A CSV source uses a plan bound
 * to the file's header, which picks named numeric columns as inputs and outputs. A CsvMissing mode
 * decides what happens to rows with missing values.
 */
#include "FileHandler/RowSource.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FileHandler/ParseTools.h"

namespace mirk {
namespace {

using Rows = std::vector<std::vector<double>>;

// Every row a source gives, stretch by stretch, as recall takes them.
std::pair<Rows, Rows> Drain(TRowSource& source, int stretch) {
  Rows inputs, outputs;
  while (!source.Done()) {
    std::unique_ptr<Data> rows;
    // A chunk may hold fewer rows than asked for, the last one especially.
    const int n = source.ReadRows(stretch, rows);
    EXPECT_LE(n, stretch);
    EXPECT_EQ(rows->GetNumRows(), n);
    EXPECT_EQ(rows->GetNumInputs(), source.NumInputs());
    EXPECT_EQ(rows->GetNumOutputs(), source.NumOutputs());
    // Oldest first from the cursor, as recall reads them.
    rows->SetCurrentRow(rows->GetLastRow());
    for (int r = 0; r < n; ++r) {
      std::vector<double> in(static_cast<std::size_t>(source.NumInputs()));
      std::vector<double> out(static_cast<std::size_t>(source.NumOutputs()));
      rows->GetNextRow(in, out);
      inputs.push_back(in);
      outputs.push_back(out);
    }
  }
  return {inputs, outputs};
}

const Rows kInputs = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {3.5, 4}, {4.5, 5}};
const Rows kOutputs = {{0.1}, {0.2}, {0.3}, {0.4}, {0.5}};

TEST(RowSource, DataSetAndCsvFilesGiveTheSameRows) {
  const std::string dataSet =
      "[DataSet]\n[Rows = 5]\n[Inputs = 2]\n[ExpectedOutputs = 1]\n[Data]\n"
      "0.5 1  0.1\n1.5 2  0.2\n2.5 3  0.3\n3.5 4  0.4\n4.5 5  0.5\n[~Data]\n[~DataSet]\n";
  // The output column comes first and a text column sits between the inputs. The plan picks
  // columns by name, so the CSV rows must come out equal to the DataSet rows.
  const std::string csv = "y;x1;note;x2\n0.1;0.5;a;1\n0.2;1.5;b;2\n0.3;2.5;c;3\n0.4;3.5;d;4\n0.5;4.5;e;5\n";
  // Chunks of one row, two rows, exactly the five rows, and more than the file holds.
  for (int stretch : {1, 2, 5, 100}) {
    SCOPED_TRACE(stretch);
    ScratchBuffer buffer;
    std::istringstream dataSetIn(dataSet);
    TDataSetReader dataSetReader(buffer, dataSetIn);
    TDataSetRowSource fromDataSet(dataSetReader);
    EXPECT_EQ(Drain(fromDataSet, stretch), std::make_pair(kInputs, kOutputs));

    std::istringstream csvIn(csv);
    TCsvReader csvReader(csvIn);
    TCsvPlan plan({CsvVariable::Numeric("x1"), CsvVariable::Numeric("x2")}, {CsvVariable::Numeric("y")});
    plan.Bind(csvReader.Header(), false);
    TCsvRowSource fromCsv(csvReader, plan, CsvMissing::Refuse);
    EXPECT_EQ(Drain(fromCsv, stretch), std::make_pair(kInputs, kOutputs));
  }
}

TEST(RowSource, CsvRowsDroppedForMissingValuesLeaveTheirFieldsAtHand) {
  // Both "NA" and an empty field count as missing. The plan's output y is not in the header.
  std::istringstream in("x,name\n1,a\nNA,b\n3,c\n,d\n");
  TCsvReader reader(in);
  TCsvPlan plan({CsvVariable::Numeric("x")}, {CsvVariable::Numeric("y")});
  plan.Bind(reader.Header(), false);
  TCsvRowSource source(reader, plan, CsvMissing::Drop);
  // The absent y column gives a source with no outputs rather than a failure.
  EXPECT_EQ(source.NumOutputs(), 0);
  std::unique_ptr<Data> rows;
  // Asking for 3 rows reads to the end of the four data rows and returns the 2 that were kept.
  // Kept records their data-row numbers, 0 and 2.
  EXPECT_EQ(source.ReadRows(3, rows), 2);
  EXPECT_EQ(std::vector<int>(source.Kept().begin(), source.Kept().end()), (std::vector<int>{0, 2}));
  // Kept numbers index the raw rows, so the text field of the second kept row, "c", is still
  // available after dropping.
  EXPECT_EQ(source.Rows().Field(source.Kept()[1], 1), "c");
  EXPECT_EQ(rows->GetInputDatum(1, 0), 3.0);
  // Once the input is used up, a read returns 0 and an empty chunk, and Done turns true.
  EXPECT_EQ(source.ReadRows(3, rows), 0);
  EXPECT_EQ(rows->GetNumRows(), 0);
  EXPECT_TRUE(source.Done());
  EXPECT_EQ(source.Dropped(), 2);
}

TEST(RowSource, DataSetLabelListsGiveInputsAlone) {
  ScratchBuffer buffer;
  // Each row is one input followed by a bracketed label. With Labels as the expected outputs, the
  // source reports no output columns, so each row's outputs come out empty.
  std::istringstream in("[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[Data]\n"
                        "1 [Yes ]\n2 [No ]\n[~Data]\n[~DataSet]\n");
  TDataSetReader reader(buffer, in);
  TDataSetRowSource source(reader);
  EXPECT_EQ(Drain(source, 1), std::make_pair(Rows{{1}, {2}}, Rows{{}, {}}));
}

}  // namespace
}  // namespace mirk
