// FileHandler/RowSource.h alone: the rows its sources hand out can be used.
#include "FileHandler/RowSource.h"

#include <memory>

int RowsRead(mirk::TRowSource& source) {
  std::unique_ptr<mirk::Data> rows;
  source.ReadRows(10, rows);
  return rows->GetNumDataRows();
}
