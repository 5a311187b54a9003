// One way to take rows from either kind of data file: a data set file
// (FileHandler/Filer.h) or a CSV file read through a column plan
// (FileHandler/CsvPlan.h). Recall reads stretches of rows from a
// TRowSource without knowing which file it has; what it writes back is
// the file kind's own business.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Common/Export.h"
#include "DataObject/Data.h"
#include "FileHandler/CsvFile.h"
#include "FileHandler/CsvPlan.h"
#include "FileHandler/Filer.h"

namespace mirk {

class MIRK_API TRowSource {
 public:
  virtual ~TRowSource();

  // Inputs of every row, and expected outputs (0 when the file has none).
  virtual int NumInputs() const = 0;
  virtual int NumOutputs() const = 0;

  // Reads the next stretch of at most rowCount rows of the file into a new
  // data set in `rows` (exactly as many rows as it holds, no labels, the
  // cursor at the newest row as the data set readers leave it) and returns
  // its rows. A stretch may hold fewer rows than it read from the
  // file (rows dropped for missing values) and none at all; Done() tells
  // the end. Format errors throw FileTools::Error.
  virtual int ReadRows(int rowCount, std::unique_ptr<Data>& rows) = 0;
  // The file has no more rows.
  virtual bool Done() const = 0;
};

// The first object of a data set file: its inputs and its expected outputs
// (none when they are label lists); the second object is read and
// dropped. The reader stays the caller's.
class MIRK_API TDataSetRowSource : public TRowSource {
 public:
  explicit TDataSetRowSource(TDataSetReader& reader) : reader_(reader) {}

  int NumInputs() const override;
  int NumOutputs() const override;
  int ReadRows(int rowCount, std::unique_ptr<Data>& rows) override;
  bool Done() const override { return reader_.RowsLeft() == 0; }

 private:
  TDataSetReader& reader_;
};

// The rows of a CSV file as a bound plan reads them: inputs, and the
// targets when the plan reads them. The fields of the last stretch stay
// at hand for writing the rows back as they were read. The reader and the
// plan stay the caller's; the plan must be bound to the reader's header.
class MIRK_API TCsvRowSource : public TRowSource {
 public:
  TCsvRowSource(TCsvReader& reader, const TCsvPlan& plan, CsvMissing missing)
      : reader_(reader), plan_(plan), missing_(missing) {}

  int NumInputs() const override { return plan_.NumInputs(); }
  int NumOutputs() const override { return plan_.ReadsTargets() ? plan_.NumOutputs() : 0; }
  int ReadRows(int rowCount, std::unique_ptr<Data>& rows) override;
  bool Done() const override { return reader_.Done(); }

  // The last stretch's fields as read, and for each row of the last data
  // set its row there.
  const CsvRows& Rows() const noexcept { return rows_; }
  std::span<const int> Kept() const noexcept { return kept_; }
  // Rows dropped so far for a missing value.
  std::int64_t Dropped() const noexcept { return dropped_; }

 private:
  TCsvReader& reader_;
  const TCsvPlan& plan_;
  CsvMissing missing_;
  CsvRows rows_;
  std::vector<int> kept_;
  std::int64_t dropped_ = 0;
};

}  // namespace mirk
