// FileHandler/CsvPlan.h alone: the tables and data sets it hands out can be
// used.
#include "FileHandler/CsvPlan.h"

#include <istream>

int RowsConverted(std::istream& in) {
  const mirk::CsvTable table = mirk::ReadCsvTable(in);
  const mirk::TCsvPlan plan = mirk::PlanForTraining(table, {});
  return plan.Convert(table.rows, mirk::CsvMissing::Refuse).data->GetNumDataRows();
}
