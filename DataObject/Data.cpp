/*
 * Stores a table whose rows hold input values followed by output values in one flat vector, with
 * an optional label list per row; reads and writes by row and column refuse bad indices and short
 * arrays with TException. The rows also form a ring. AppendRow fills unused rows first, then
 * overwrites the oldest by advancing the first and last row indices. A cursor walks the occupied
 * rows in ring order and copies whole rows or only the selected columns. Writes to values or
 * labels advance a wrapping change counter.
 */
#include "DataObject/Data.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "Common/Check.h"
#include "Common/Raise.h"

namespace mirk {

namespace {

// The non-negative remainder of a / m, m > 0.
std::int64_t Wrap(std::int64_t a, std::int64_t m) noexcept {
  // C++ % keeps the sign of a: Wrap(-1, 5) is -1 + 5 = 4.
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// An empty span asks for nothing; otherwise it must hold `needed` values.
void CheckArray(std::size_t size, int needed, const char* where) {
  // With needed 3, size 0 passes (nothing is copied), size 2 is refused and size 4 passes.
  if (size != 0 && size < static_cast<std::size_t>(needed)) Refuse("Array too short", where);
}

void CheckColumns(std::span<const int> columns, int count, const char* message,
                  const char* where) {
  for (int c : columns)
    if (c < 0 || c >= count) Refuse(message, where);
}

void CopyColumns(const double* row, std::span<double> dest, std::span<const int> columns) {
  // The columns are not checked here; callers check them and the length of dest first.
  for (std::size_t k = 0; k < columns.size(); ++k) dest[k] = row[columns[k]];
}

void CopyAll(const double* row, int count, std::span<double> dest, const char* where) {
  if (dest.size() < static_cast<std::size_t>(count)) Refuse("Array too short", where);
  std::copy_n(row, count, dest.data());
}

void CopySelected(const double* row, int count, std::span<double> dest,
                  std::span<const int> columns, const char* message, const char* where) {
  CheckColumns(columns, count, message, where);
  if (dest.size() < columns.size()) Refuse("Array too short", where);
  CopyColumns(row, dest, columns);
}

}  // namespace

// Negative column counts become 0, while a negative row count is refused.
Data::Data(int rows, int inputs, int outputs, bool keepLabels)
    : MbrNdxRows(rows),
      MbrNdxInputs(std::max(inputs, 0)),
      MbrNdxOutputs(std::max(outputs, 0)),
      MbrFlgLabels(keepLabels) {
  if (rows < 0) Refuse("Invalid Data Size", "Data::Data");
  const std::size_t stride =
      static_cast<std::size_t>(MbrNdxInputs) + static_cast<std::size_t>(MbrNdxOutputs);
  // Two int factors cannot overflow 64 bits; the vector's own limit can be hit.
  const std::size_t cells = static_cast<std::size_t>(rows) * stride;
  // Tested before assign so that a table too large for the vector is refused with TException
  // rather than the vector's length_error.
  if (cells > MbrDyaCells.max_size()) Refuse("Invalid Data Size", "Data::Data");
  MbrDyaCells.assign(cells, 0.0);
  // One label list per row, and only when labels are kept; otherwise MbrDyaLabels stays empty.
  if (keepLabels) MbrDyaLabels.resize(static_cast<std::size_t>(rows));
}

Data::~Data() = default;

std::unique_ptr<Data> Data::Clone() const { return std::unique_ptr<Data>(new Data(*this)); }

void Data::SetCurrentRow(int row) {
  // An empty table accepts row 0, so the cursor can be reset before anything is stored.
  if (!IsValidRow(row) && !(row == 0 && MbrNdxRows == 0))
    Refuse("Invalid Data Row", "Data::SetCurrentRow");
  MbrNdxCurrentRow = row;
}

double* Data::Inputs(int row) noexcept {
  // Row r starts at cell r * (inputs + outputs): with 3 inputs and 2 outputs, row 4 starts at cell
  // 20 and its outputs at cell 23. The row is not checked here.
  return MbrDyaCells.data() + static_cast<std::size_t>(row) * (MbrNdxInputs + MbrNdxOutputs);
}
const double* Data::Inputs(int row) const noexcept {
  return MbrDyaCells.data() + static_cast<std::size_t>(row) * (MbrNdxInputs + MbrNdxOutputs);
}
double* Data::Outputs(int row) noexcept { return Inputs(row) + MbrNdxInputs; }
const double* Data::Outputs(int row) const noexcept { return Inputs(row) + MbrNdxInputs; }

void Data::CheckRow(int row, const char* where) const {
  if (!IsValidRow(row)) Refuse("Invalid Data Row", where);
}

void Data::Changed() noexcept {
  // Wraps: the conversion back to a signed value is modular.
  MbrNdxChanges = static_cast<std::int32_t>(static_cast<std::uint32_t>(MbrNdxChanges) + 1u);
}

double Data::GetInputDatum(int row, int column) const {
  CheckRow(row, "Data::GetInputDatum");
  if (column < 0 || column >= MbrNdxInputs)
    Refuse("Invalid Input Data Column", "Data::GetInputDatum");
  return Inputs(row)[column];
}

double Data::GetOutputDatum(int row, int column) const {
  CheckRow(row, "Data::GetOutputDatum");
  if (column < 0 || column >= MbrNdxOutputs)
    Refuse("Invalid Output Data Column", "Data::GetOutputDatum");
  return Outputs(row)[column];
}

void Data::SetInputDatum(int row, int column, double value) {
  CheckRow(row, "Data::SetInputDatum");
  if (column < 0 || column >= MbrNdxInputs)
    Refuse("Invalid Input Data Column", "Data::SetInputDatum");
  Inputs(row)[column] = value;
  Changed();
}

void Data::SetOutputDatum(int row, int column, double value) {
  CheckRow(row, "Data::SetOutputDatum");
  if (column < 0 || column >= MbrNdxOutputs)
    Refuse("Invalid Output Data Column", "Data::SetOutputDatum");
  Outputs(row)[column] = value;
  Changed();
}

const TLabelList* Data::GetLabels(int row) const {
  CheckRow(row, "Data::GetLabels");
  // A table that keeps no labels gives null rather than an error.
  return MbrFlgLabels ? &MbrDyaLabels[static_cast<std::size_t>(row)] : nullptr;
}

void Data::CheckLabelStore(const TLabelList* labels, const char* where) const {
  // Dropping labels silently would report a failure as success.
  if (labels != nullptr && !MbrFlgLabels) Refuse("Object keeps no labels", where);
}

void Data::SetLabels(int row, const TLabelList* labels) {
  CheckRow(row, "Data::SetLabels");
  CheckLabelStore(labels, "Data::SetLabels");
  // After CheckLabelStore, only a null labels gets here without label storage; there is nothing to
  // clear and no change is counted.
  if (!MbrFlgLabels) return;
  TLabelList& list = MbrDyaLabels[static_cast<std::size_t>(row)];
  if (labels == nullptr) {
    list.Clear();
  } else {
    list = *labels;
  }
  Changed();
}

void Data::ClearLabels(int row) {
  CheckRow(row, "Data::ClearLabels");
  // Clearing on a table without labels is not an error and counts no change.
  if (!MbrFlgLabels) return;
  MbrDyaLabels[static_cast<std::size_t>(row)].Clear();
  Changed();
}

void Data::AppendLabel(int row, double value, std::string_view name) {
  CheckRow(row, "Data::AppendLabel");
  if (!MbrFlgLabels) Refuse("Object keeps no labels", "Data::AppendLabel");
  MbrDyaLabels[static_cast<std::size_t>(row)].AppendLabel(name, value);
  Changed();
}

void Data::StoreRow(int row, std::span<const double> inputs, std::span<const double> outputs,
                    const TLabelList* labels) {
  // No checks here: callers check the row and that non-empty spans are long enough. An empty span
  // leaves that part of the row as it was.
  if (!inputs.empty()) std::copy_n(inputs.data(), MbrNdxInputs, Inputs(row));
  if (!outputs.empty()) std::copy_n(outputs.data(), MbrNdxOutputs, Outputs(row));
  if (MbrFlgLabels) {
    TLabelList& list = MbrDyaLabels[static_cast<std::size_t>(row)];
    // A null list clears the row's labels, so an overwritten ring row does not keep the labels of
    // the row it replaced.
    if (labels == nullptr) {
      list.Clear();
    } else {
      list = *labels;
    }
  }
  Changed();
}

void Data::SetRow(int row, std::span<const double> inputs, std::span<const double> outputs,
                  const TLabelList* labels) {
  CheckRow(row, "Data::SetRow");
  CheckArray(inputs.size(), MbrNdxInputs, "Data::SetRow");
  CheckArray(outputs.size(), MbrNdxOutputs, "Data::SetRow");
  CheckLabelStore(labels, "Data::SetRow");
  StoreRow(row, inputs, outputs, labels);
}

void Data::GetInputRow(int row, std::span<double> dest) const {
  CheckRow(row, "Data::GetInputRow");
  CopyAll(Inputs(row), MbrNdxInputs, dest, "Data::GetInputRow");
}

void Data::GetInputRow(int row, std::span<double> dest, std::span<const int> columns) const {
  CheckRow(row, "Data::GetInputRow");
  CopySelected(Inputs(row), MbrNdxInputs, dest, columns, "Invalid Input Data Column",
               "Data::GetInputRow");
}

void Data::GetOutputRow(int row, std::span<double> dest) const {
  CheckRow(row, "Data::GetOutputRow");
  CopyAll(Outputs(row), MbrNdxOutputs, dest, "Data::GetOutputRow");
}

void Data::GetOutputRow(int row, std::span<double> dest, std::span<const int> columns) const {
  CheckRow(row, "Data::GetOutputRow");
  CopySelected(Outputs(row), MbrNdxOutputs, dest, columns, "Invalid Output Data Column",
               "Data::GetOutputRow");
}

void Data::GetBlock(std::span<const std::span<double>> inRows,
                    std::span<const std::span<double>> outRows, int from, int to,
                    int& count) const {
  count = 0;
  // Only from is checked. to is cut down to MbrNdxLastRow and rows are taken by storage index:
  // from 2 and to 100 with last row 5 copy rows 2 to 5, and count is 4. If to falls below from,
  // nothing is copied and count stays 0.
  if (!IsValidRow(from)) Refuse("Data Block Fault", "Data::GetBlock");
  to = std::min(to, MbrNdxLastRow);
  if (from > to) return;
  const std::size_t rows = static_cast<std::size_t>(to - from) + 1;
  // An empty destination list means that part is not copied. Otherwise its first `rows` entries
  // must each hold the full column count.
  const auto tooShort = [&](std::span<const std::span<double>> dest, int columns) {
    if (dest.empty()) return false;
    if (dest.size() < rows) return true;
    return std::any_of(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(rows),
                       [&](std::span<double> d) {
                         return d.size() < static_cast<std::size_t>(columns);
                       });
  };
  if (tooShort(inRows, MbrNdxInputs) || tooShort(outRows, MbrNdxOutputs))
    Refuse("Array too short", "Data::GetBlock");
  for (std::size_t k = 0; k < rows; ++k) {
    const int row = from + static_cast<int>(k);
    if (!inRows.empty()) std::copy_n(Inputs(row), MbrNdxInputs, inRows[k].data());
    if (!outRows.empty()) std::copy_n(Outputs(row), MbrNdxOutputs, outRows[k].data());
  }
  count = static_cast<int>(rows);
}

void Data::AppendRow(std::span<const double> inputs, std::span<const double> outputs,
                     const TLabelList* labels) {
  MIRK_CHECK(MbrNdxDataRows <= MbrNdxRows);
  if (MbrNdxRows == 0) Refuse("Invalid Data Row", "Data::AppendRow");
  CheckArray(inputs.size(), MbrNdxInputs, "Data::AppendRow");
  CheckArray(outputs.size(), MbrNdxOutputs, "Data::AppendRow");
  CheckLabelStore(labels, "Data::AppendRow");
  int row;
  // While filling, rows are used in index order. Once full, first and last both advance with
  // wraparound, so the new row overwrites the oldest: with capacity 3, first 0 and last 2, the
  // next append writes row 0 and leaves first 1 and last 0.
  if (MbrNdxDataRows < MbrNdxRows) {
    row = MbrNdxDataRows++;
    MbrNdxLastRow = row;
  } else {
    MbrNdxFirstRow = MbrNdxFirstRow + 1 == MbrNdxRows ? 0 : MbrNdxFirstRow + 1;
    MbrNdxLastRow = MbrNdxLastRow + 1 == MbrNdxRows ? 0 : MbrNdxLastRow + 1;
    row = MbrNdxLastRow;
  }
  StoreRow(row, inputs, outputs, labels);
}

void Data::AppendRows(std::span<const std::span<const double>> inputs,
                      std::span<const std::span<const double>> outputs, int count,
                      std::span<const TLabelList> labels) {
  if (count <= 0) return;
  const auto rows = static_cast<std::size_t>(count);
  const auto tooShort = [&](std::size_t size) { return size != 0 && size < rows; };
  // The list lengths are checked before any row is appended. AppendRow still checks each row's
  // spans, so a refused row leaves the earlier rows appended.
  if (tooShort(inputs.size()) || tooShort(outputs.size()) || tooShort(labels.size()))
    Refuse("Array too short", "Data::AppendRows");
  for (std::size_t i = 0; i < rows; ++i) {
    AppendRow(inputs.empty() ? std::span<const double>() : inputs[i],
              outputs.empty() ? std::span<const double>() : outputs[i],
              labels.empty() ? nullptr : &labels[i]);
  }
}

void Data::MoveCursor(int n) {
  if (MbrNdxDataRows == 0) return;
  const std::int64_t rows = MbrNdxRows;
  const std::int64_t occupied = MbrNdxDataRows;
  // The cursor's place in ring order, counted from the oldest row.
  const std::int64_t place =
      Wrap(MbrNdxCurrentRow - std::int64_t{MbrNdxFirstRow}, rows) % occupied;
  // 64-bit arithmetic, so place + n cannot overflow for any int n. Moving 3 from place 2 in that
  // ring gives Wrap(5, 4) = 1, and the cursor lands on row (2+1) % 4 = 3.
  const std::int64_t moved = Wrap(place + n, occupied);
  MbrNdxCurrentRow = static_cast<std::int32_t>((MbrNdxFirstRow + moved) % rows);
}

void Data::CheckCursorDestinations(std::span<double> inputs, std::span<double> outputs,
                                   const char* where) const {
  const int in =
      MbrDyaSelInputs.empty() ? MbrNdxInputs : static_cast<int>(MbrDyaSelInputs.size());
  // The output selection counts only while an input selection is set, matching CopyCursorRow,
  // which copies outputs in full without one.
  const int out = !MbrDyaSelInputs.empty() && !MbrDyaSelOutputs.empty()
                      ? static_cast<int>(MbrDyaSelOutputs.size())
                      : MbrNdxOutputs;
  CheckArray(inputs.size(), in, where);
  CheckArray(outputs.size(), out, where);
}

void Data::CopyCursorRow(std::span<double> inputs, std::span<double> outputs,
                         const TLabelList** labels) const {
  // An empty table leaves the destinations untouched.
  if (MbrNdxDataRows == 0) return;
  const int row = MbrNdxCurrentRow;
  if (MbrDyaSelInputs.empty()) {
    if (!inputs.empty()) std::copy_n(Inputs(row), MbrNdxInputs, inputs.data());
    if (!outputs.empty()) std::copy_n(Outputs(row), MbrNdxOutputs, outputs.data());
    if (labels != nullptr)
      *labels = MbrFlgLabels ? &MbrDyaLabels[static_cast<std::size_t>(row)] : nullptr;
    return;
  }
  // With an input selection, *labels is not written.
  if (!inputs.empty()) CopyColumns(Inputs(row), inputs, MbrDyaSelInputs);
  if (outputs.empty()) return;
  if (MbrDyaSelOutputs.empty()) {
    std::copy_n(Outputs(row), MbrNdxOutputs, outputs.data());
  } else {
    CopyColumns(Outputs(row), outputs, MbrDyaSelOutputs);
  }
}

void Data::GetNextRow(std::span<double> inputs, std::span<double> outputs,
                      const TLabelList** labels) {
  CheckCursorDestinations(inputs, outputs, "Data::GetNextRow");
  // The cursor moves before the copy. From the newest row the call wraps around to the oldest.
  MoveCursor(1);
  CopyCursorRow(inputs, outputs, labels);
}

void Data::GetPreviousRow(std::span<double> inputs, std::span<double> outputs) {
  CheckCursorDestinations(inputs, outputs, "Data::GetPreviousRow");
  MoveCursor(-1);
  CopyCursorRow(inputs, outputs, nullptr);
}

void Data::SetInputSelection(std::span<const int> columns) {
  CheckColumns(columns, MbrNdxInputs, "Invalid Input Data Column", "Data::SetInputSelection");
  // Replaces only the input selection. An empty span removes it, and whole rows are copied again.
  MbrDyaSelInputs.assign(columns.begin(), columns.end());
}

std::vector<int> Data::GetInputSelection() const { return MbrDyaSelInputs; }

void Data::SetColumnSelections(std::span<const int> inputColumns,
                               std::span<const int> outputColumns) {
  CheckColumns(inputColumns, MbrNdxInputs, "Invalid Input Data Column",
               "Data::SetColumnSelections");
  CheckColumns(outputColumns, MbrNdxOutputs, "Invalid Output Data Column",
               "Data::SetColumnSelections");
  MbrDyaSelInputs.assign(inputColumns.begin(), inputColumns.end());
  // Both lists are checked before either is stored, so a refused column leaves both selections as
  // they were.
  MbrDyaSelOutputs.assign(outputColumns.begin(), outputColumns.end());
}

}  // namespace mirk
