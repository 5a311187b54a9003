/*
 * Adapts the two file readers to TRowSource. The data set source reads both objects of a stretch
 * and keeps the first. When that object carries label lists, or no object came back, it builds a
 * new inputs-only data set instead. The CSV source converts each stretch through the plan and
 * keeps the raw fields and the kept-row indices, so the caller can write rows back.
 */
#include "FileHandler/RowSource.h"

#include <algorithm>

namespace mirk {

TRowSource::~TRowSource() = default;

int TDataSetRowSource::NumInputs() const { return static_cast<int>(reader_.Header().inputs); }

int TDataSetRowSource::NumOutputs() const {
  // A negative expectedOutputs in the header is reported as 0 outputs.
  return static_cast<int>(std::max<long>(reader_.Header().expectedOutputs, 0));
}

int TDataSetRowSource::ReadRows(int rowCount, std::unique_ptr<Data>& rows) {
  std::unique_ptr<Data> first, second;
  const int n = reader_.ReadRows(rowCount, first, second);
  if (first == nullptr || first->HasLabels()) {
    // No object, or one that keeps label lists: the rows' inputs alone.
    rows = std::make_unique<Data>(n, NumInputs(), 0, false);
    std::vector<double> in(static_cast<std::size_t>(NumInputs()));
    for (int r = 0; r < n; ++r) {
      if (first != nullptr) first->GetInputRow(r, in);
      rows->AppendRow(in, {});
    }
    // Leaves the cursor on the newest row, as the interface requires of every source.
    rows->SetCurrentRow(rows->GetLastRow());
    return n;
  }
  rows = std::move(first);
  return n;
}

int TCsvRowSource::ReadRows(int rowCount, std::unique_ptr<Data>& rows) {
  reader_.ReadRows(rowCount, rows_);
  CsvConverted converted = plan_.Convert(rows_, missing_);
  rows = std::move(converted.data);
  kept_ = std::move(converted.rows);
  // Counted across all stretches, while kept_ and rows_ describe only the last one.
  dropped_ += converted.dropped;
  return static_cast<int>(kept_.size());
}

}  // namespace mirk
