// Reads arbitrary text as a data set file and as a label list, through
// every entry point: a whole read from a stream that can seek and from one
// that cannot (a pipe), stretches from a file at any offset, stretches from
// a pipe. A malformed text must end in a FileTools::Error or a status code,
// never in a crash, an abort, a TException or an allocation the text only
// announces: the readers get the library's real budget, and the fuzzer's
// low memory limit (the libFuzzer line below, taken by scripts/fuzz) makes
// any such allocation a finding. A pipe reads what a seekable stream reads.
// What loads is written and read again: the second reading matches the
// first (same shape and labels, numbers to the digits written), writes the
// same bytes, and reading the file in stretches gives the same rows as one
// read.
//
// libFuzzer: -rss_limit_mb=512 -malloc_limit_mb=256
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>

#include "Common/Exceptions.h"
#include "Common/NumberText.h"
#include "DataObject/Data.h"
#include "FileHandler/Filer.h"

namespace {

using namespace mirk;

// The budget the library really uses.
const DataSetLimits kLimits{};
// The same with pieces of a few bytes, so that a pipe's rows are read in
// many pieces and joined.
const DataSetLimits kSmallPieces{DataSetLimits{}.maxBytes, 64};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
  }
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool SameList(const TLabelList& a, const TLabelList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (a.Labels()[i].Name != b.Labels()[i].Name ||
        !SameBits(a.Labels()[i].Value, b.Labels()[i].Value))
      return false;
  return true;
}

// a as written (15 digits, 9 decimals in lists) and read back is b.
bool Close(double a, double b, double tolerance) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::fabs(a - b) <= tolerance * std::fmax(1.0, std::fabs(a)) || std::fabs(a - b) < 1e-300;
}

bool SameShape(const Data* a, const Data* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->GetNumRows() == b->GetNumRows() && a->GetNumInputs() == b->GetNumInputs() &&
         a->GetNumOutputs() == b->GetNumOutputs() && a->HasLabels() == b->HasLabels() &&
         a->GetNumDataRows() == b->GetNumDataRows();
}

// Every allocated row of b matches a's: exactly, or within what the
// writer's digits keep.
bool Matches(const Data* a, const Data* b, bool exact) {
  if (!SameShape(a, b)) return false;
  if (a == nullptr) return true;
  const auto same = [&](double x, double y, double tolerance) {
    return exact ? SameBits(x, y) : Close(x, y, tolerance);
  };
  for (int r = 0; r < a->GetNumRows(); ++r) {
    for (int c = 0; c < a->GetNumInputs(); ++c)
      if (!same(a->GetInputDatum(r, c), b->GetInputDatum(r, c), 1e-14)) return false;
    for (int c = 0; c < a->GetNumOutputs(); ++c)
      if (!same(a->GetOutputDatum(r, c), b->GetOutputDatum(r, c), 1e-14)) return false;
    if (!a->HasLabels()) continue;
    const auto la = a->GetLabels(r)->Labels(), lb = b->GetLabels(r)->Labels();
    if (la.size() != lb.size()) return false;
    for (std::size_t i = 0; i < la.size(); ++i)
      if (la[i].Name != lb[i].Name || !same(la[i].Value, lb[i].Value, 1e-9)) return false;
  }
  return true;
}

// A list value written with 9 decimals that reads back as exactly 1.0 is
// written bare the second time: the only way two writings may differ.
bool HasNearOne(const Data* d) {
  if (d == nullptr || !d->HasLabels()) return false;
  for (int r = 0; r < d->GetNumRows(); ++r)
    for (const TLabel& label : d->GetLabels(r)->Labels())
      if (label.Value != 1.0 && FormatFixed(label.Value, 9) == "1.000000000") return true;
  return false;
}

std::string Write(const Data* first, const Data* second) {
  std::ostringstream out;
  Check(WriteDataSets(out, first, second) == SUCCESS, "write");
  return out.str();
}

// Input as a pipe delivers it: a few bytes at a time, no seeking, and only
// the character just read can be put back.
class PipeBuf : public std::streambuf {
 public:
  explicit PipeBuf(const std::string& text) : text_(text) { setg(buf_, buf_ + 1, buf_ + 1); }

 protected:
  int_type underflow() override {
    if (at_ == text_.size()) return traits_type::eof();
    buf_[0] = gptr()[-1];
    const std::size_t n = std::min(sizeof buf_ - 1, text_.size() - at_);
    text_.copy(buf_ + 1, n, at_);
    at_ += n;
    setg(buf_, buf_ + 1, buf_ + 1 + n);
    return traits_type::to_int_type(buf_[1]);
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
  char buf_[8] = {};
};

// Whether the text reads whole, from a pipe, with these limits.
bool ReadsFromPipe(const std::string& text, const DataSetLimits& limits, std::unique_ptr<Data>& first,
                   std::unique_ptr<Data>& second) {
  PipeBuf pipe(text);
  std::istream in(&pipe);
  ScratchBuffer buffer;
  try {
    return ReadDataSets(buffer, in, first, second, limits) == SUCCESS;
  } catch (const FileTools::Error&) {
    return false;
  }
}

void Read(const std::string& text, std::unique_ptr<Data>& first, std::unique_ptr<Data>& second) {
  ScratchBuffer buffer;
  std::istringstream in(text);
  Check(ReadDataSets(buffer, in, first, second, kLimits) == SUCCESS, "read back");
}

// Row r of a stretch against row `row` of the whole read.
void SameRow(const Data* whole, int row, const Data* part, int r) {
  if (part == nullptr) return;
  for (int c = 0; c < part->GetNumInputs(); ++c)
    Check(SameBits(whole->GetInputDatum(row, c), part->GetInputDatum(r, c)), "stretch input");
  for (int c = 0; c < part->GetNumOutputs(); ++c)
    Check(SameBits(whole->GetOutputDatum(row, c), part->GetOutputDatum(r, c)), "stretch output");
  if (part->HasLabels()) Check(SameList(*whole->GetLabels(row), *part->GetLabels(r)), "stretch list");
}

// A reader refusing NaN among the first `columns` inputs fails exactly
// when the whole read has one there.
void CheckNaNRefusal(const std::string& text, int columns, const Data* first) {
  bool nan = false;
  for (int r = 0; first != nullptr && r < first->GetNumRows(); ++r)
    for (int c = 0; c < std::min(columns, first->GetNumInputs()); ++c) nan = nan || std::isnan(first->GetInputDatum(r, c));
  PipeBuf pipe(text);
  std::istream in(&pipe);
  ScratchBuffer buffer;
  TDataSetReader reader(buffer, in, kLimits);
  reader.RefuseNaNInputs(columns);
  bool refused = false;
  try {
    std::unique_ptr<Data> a, b;
    while (reader.ReadRows(3, a, b) > 0) {
    }
  } catch (const FileTools::Error&) {
    refused = true;
  }
  Check(refused == nan, "NaN inputs refused");
}

// Reads the text from a stream in stretches of `stretch` rows, as a pipe
// would deliver it, and writes each stretch back as it comes: the rows are
// those of the whole read, the bytes those of one write.
void CheckStreamStretches(const std::string& text, int stretch, const Data* first, const Data* second,
                          const std::string& written) {
  ScratchBuffer buffer;
  PipeBuf pipe(text);
  std::istream in(&pipe);
  TDataSetReader reader(buffer, in, kSmallPieces);
  const DataSetHeader& h = reader.Header();
  std::ostringstream out;
  Check(WriteDataSetHeader(out, static_cast<int>(h.inputs), static_cast<int>(h.expectedOutputs),
                           static_cast<int>(h.generatedOutputs), static_cast<int>(h.errors),
                           static_cast<int>(h.rows)) == SUCCESS,
        "stream header");
  int row = 0;
  for (;;) {
    std::unique_ptr<Data> a, b;
    const int n = reader.ReadRows(stretch, a, b);
    Check((a != nullptr) == (first != nullptr) && (b != nullptr) == (second != nullptr),
          "stream objects");
    Check(n <= stretch && (a ? a : b)->GetNumDataRows() == n, "stream stretch");
    for (int r = 0; r < n; ++r, ++row) {
      SameRow(first, row, a.get(), r);
      SameRow(second, row, b.get(), r);
    }
    if (n > 0) Check(AppendDataRows(out, a.get(), b.get()) == SUCCESS, "stream rows");
    if (reader.RowsLeft() == 0) break;
  }
  Check(row == h.rows, "stream row count");
  Check(WriteDataSetTrailer(out) == SUCCESS && out.str() == written, "stream bytes");
}

const std::string& FilePath() {
  static const std::string path = "/tmp/mirk_fuzz_dataset_" + std::to_string(getpid());
  return path;
}

// Stretches of `stretch` rows from any offset of a text that may not read
// at all: each ends in a status or a FileTools::Error, and each call that
// succeeds moves on (a stretch past the last row reads none).
void WalkStretches(std::int64_t offset, int stretch) {
  ScratchBuffer buffer;
  for (;;) {
    std::unique_ptr<Data> a, b;
    const std::int64_t before = offset;
    try {
      const int status = LoadDataSetsRows(buffer, FilePath(), offset, stretch, a, b, kLimits);
      Check(status == SUCCESS || status == ERR_SIZE, "stretch status");
      if (status != SUCCESS) return;
    } catch (const FileTools::Error&) {
      return;
    }
    const Data* d = a ? a.get() : b.get();
    Check(d == nullptr || d->GetNumDataRows() <= stretch, "stretch too long");
    if (offset == before || (d != nullptr && d->GetNumDataRows() == 0)) return;
    Check(offset > before, "stretch went back");
  }
}

// Reads the text from a file in stretches of `stretch` rows and compares
// each row with the whole read. Stretches create only objects with columns.
void CheckStretches(int stretch, const Data* first, const Data* second) {
  const auto kept = [](const Data* d) {
    return d != nullptr && (d->GetNumInputs() > 0 || d->GetNumOutputs() > 0) ? d : nullptr;
  };
  first = kept(first);
  second = kept(second);
  if (!first && !second) return;
  const int rows = (first ? first : second)->GetNumRows();
  const std::string& path = FilePath();
  ScratchBuffer buffer;
  std::int64_t offset = 0;
  int row = 0;
  for (;;) {
    std::unique_ptr<Data> a, b;
    Check(LoadDataSetsRows(buffer, path, offset, stretch, a, b, kLimits) == SUCCESS, "stretch");
    Check((a != nullptr) == (first != nullptr) && (b != nullptr) == (second != nullptr),
          "stretch objects");
    const int n = (a ? a : b)->GetNumDataRows();
    if (n == 0) break;
    Check(n <= stretch, "stretch too long");
    for (int r = 0; r < n; ++r, ++row) {
      Check(row < rows, "more rows in stretches");
      SameRow(first, row, a.get(), r);
      SameRow(second, row, b.get(), r);
    }
  }
  Check(row == rows, "fewer rows in stretches");
}

void FuzzLabelList(const std::string& text) {
  ScratchBuffer buffer;
  std::istringstream in(text);
  TLabelList list;
  try {
    list = ReadLabelList(buffer, in);
  } catch (const FileTools::Error&) {
    return;
  }
  std::ostringstream out;
  WriteLabelList(out, list);
  std::istringstream again(out.str());
  const TLabelList back = ReadLabelList(buffer, again);
  Check(back.Count() == list.Count(), "list count");
  for (int i = 0; i < list.Count(); ++i) {
    Check(back.Labels()[i].Name == list.Labels()[i].Name, "list name");
    Check(Close(list.Labels()[i].Value, back.Labels()[i].Value, 1e-9), "list value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzLabelList(text);

  {
    std::ofstream out(FilePath(), std::ios::binary);
    out << text;
  }
  WalkStretches(static_cast<std::int64_t>(size % 11), 1 + static_cast<int>(size % 3));

  ScratchBuffer buffer;
  std::istringstream in(text);
  std::unique_ptr<Data> first, second;
  bool read = false;
  try {
    read = ReadDataSets(buffer, in, first, second, kLimits) == SUCCESS;
  } catch (const FileTools::Error&) {
  }
  for (const DataSetLimits& limits : {kLimits, kSmallPieces}) {
    std::unique_ptr<Data> a, b;
    Check(ReadsFromPipe(text, limits, a, b) == read, "pipe and file disagree");
    if (read) Check(Matches(first.get(), a.get(), true) && Matches(second.get(), b.get(), true), "pipe rows");
  }
  if (!read || (!first && !second)) return 0;

  const std::string written = Write(first.get(), second.get());
  std::unique_ptr<Data> first2, second2;
  Read(written, first2, second2);
  Check(Matches(first.get(), first2.get(), false), "first object");
  Check(Matches(second.get(), second2.get(), false), "second object");
  const std::string again = Write(first2.get(), second2.get());
  if (!HasNearOne(first.get()) && !HasNearOne(second.get())) Check(again == written, "bytes");
  std::unique_ptr<Data> first3, second3;
  Read(again, first3, second3);
  Check(Matches(first2.get(), first3.get(), true), "first object again");
  Check(Matches(second2.get(), second3.get(), true), "second object again");

  CheckStretches(1 + static_cast<int>(size % 7), first.get(), second.get());
  CheckStreamStretches(text, 1 + static_cast<int>(size % 5), first.get(), second.get(), written);
  CheckNaNRefusal(text, 1 + static_cast<int>(size % 4), first.get());
  return 0;
}
