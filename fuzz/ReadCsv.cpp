// Reads arbitrary bytes as a CSV file. The first byte chooses how: with or
// without a header, the delimiter (detected or given), the stretch length,
// how many bytes the stream hands out at a time, and whether rows with
// missing values are dropped. A malformed file must end in a
// FileTools::Error, never in a crash, an abort, another exception or an
// allocation beyond the reader's limit.
//
// What reads is checked: stretches of any length give the rows of one
// whole read; what the writer writes reads back as the same names and
// fields; a training plan's data holds the fields' numbers and one class
// per row, and the plan rebuilt from its names (through the label file's
// name codec) reads the same data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "FileHandler/CsvFile.h"
#include "FileHandler/CsvPlan.h"
#include "FileHandler/NameCodec.h"

namespace {

using namespace mirk;
using Table = std::vector<std::vector<std::string>>;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "csv: %s\n", what);
    std::abort();
  }
}

// Hands out its text `piece` bytes at a time, as a pipe might.
class PieceBuf : public std::streambuf {
 public:
  PieceBuf(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}

 protected:
  int_type underflow() override {
    if (at_ >= text_.size()) return traits_type::eof();
    const std::size_t n = std::min(piece_, text_.size() - at_);
    char* p = text_.data() + at_;
    setg(p, p, p + n);
    at_ += n;
    return traits_type::to_int_type(*p);
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

CsvOptions Options(std::uint8_t how) {
  static constexpr char kDelimiters[] = {0, ',', ';', '\t'};
  CsvOptions options;
  options.header = (how & 1) == 0;
  options.delimiter = kDelimiters[(how >> 1) & 3];
  options.fileName = "fuzz.csv";
  options.maxBytes = kLimit;
  return options;
}

// The rows read `stretch` at a time, with the header.
std::pair<CsvHeader, Table> ReadStretches(const std::string& text, std::size_t piece, int stretch,
                                          const CsvOptions& options) {
  PieceBuf buffer(text, piece);
  std::istream in(&buffer);
  TCsvReader reader(in, options);
  Table table;
  CsvRows rows;
  for (;;) {
    const int n = reader.ReadRows(stretch, rows);
    Check(n == rows.Size() && n <= stretch, "stretch size");
    for (int r = 0; r < n; ++r) {
      std::vector<std::string> fields;
      for (std::string_view field : rows.Fields(r)) fields.emplace_back(field);
      table.push_back(std::move(fields));
    }
    if (n < stretch) break;
  }
  Check(reader.Done() && reader.RowsRead() == static_cast<std::int64_t>(table.size()), "done");
  return {reader.Header(), table};
}

std::string Write(const CsvHeader& header, const Table& table) {
  std::ostringstream out;
  TCsvWriter writer(out, header.delimiter, header.lineEnd);
  if (header.hasHeader) writer.WriteHeader(header.names);
  for (const auto& row : table) {
    for (const std::string& field : row) writer.Field(field);
    writer.EndRow();
  }
  Check(writer.Flush(), "write");
  return out.str();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameData(const Data& a, const Data& b) {
  if (a.GetNumRows() != b.GetNumRows() || a.GetNumInputs() != b.GetNumInputs() ||
      a.GetNumOutputs() != b.GetNumOutputs())
    return false;
  for (int r = 0; r < a.GetNumRows(); ++r) {
    for (int c = 0; c < a.GetNumInputs(); ++c)
      if (!SameBits(a.GetInputDatum(r, c), b.GetInputDatum(r, c))) return false;
    for (int c = 0; c < a.GetNumOutputs(); ++c)
      if (!SameBits(a.GetOutputDatum(r, c), b.GetOutputDatum(r, c))) return false;
  }
  return true;
}

// A name as it goes to a label file and comes back; names a token cannot
// hold are refused with the codec's own error.
std::string ThroughLabelFile(const std::string& name) {
  try {
    const std::string token = EncodeName(name);
    const std::string back = DecodeName(token);
    Check(back == name, "name codec");
    return back;
  } catch (const TException&) {
    Check(name.empty() || name.size() * 3 > kMaxNameToken, "name refused");
    return name;
  }
}

void CheckPlan(const std::string& text, const CsvOptions& options, CsvMissing missing) {
  std::istringstream in(text);
  const CsvTable table = ReadCsvTable(in, options);
  if (!table.header.hasHeader || table.rows.Size() == 0) return;
  CsvTrainingColumns columns;
  columns.targets.push_back(table.header.names.back());
  TCsvPlan plan;
  CsvConverted converted;
  try {
    plan = PlanForTraining(table, columns);
    converted = plan.Convert(table.rows, missing);
  } catch (const FileTools::Error&) {
    return;
  }
  const Data& data = *converted.data;
  Check(data.GetNumRows() + converted.dropped == table.rows.Size(), "rows kept and dropped");
  for (int k = 0; k < data.GetNumRows(); ++k) {
    const int row = converted.rows[static_cast<std::size_t>(k)];
    for (int i = 0; i < plan.NumInputs(); ++i) {
      const CsvVariable& v = plan.Inputs()[static_cast<std::size_t>(i)];
      const std::string_view field = table.rows.Field(row, plan.InputColumns()[static_cast<std::size_t>(i)]);
      double value = data.GetInputDatum(k, i);
      if (v.kind == CsvKind::Numeric) {
        double parsed = 0.0;
        Check(ParseCsvNumber(field, parsed) && SameBits(parsed, value), "numeric input");
      } else {
        Check(value >= 0 && value < static_cast<double>(v.categories.size()) && value == std::floor(value),
              "category code");
        if (!v.numericCategories) Check(v.categories[static_cast<std::size_t>(value)] == field, "category text");
      }
    }
    const CsvVariable& target = plan.Targets().front();
    if (target.kind == CsvKind::Categorical) {
      double ones = 0.0;
      for (int o = 0; o < plan.NumOutputs(); ++o) ones += data.GetOutputDatum(k, o);
      Check(ones == 1.0, "one class a row");
    }
  }

  // Rebuilt from its names, as recall rebuilds it from a label file.
  std::vector<CsvVariable> inputs = plan.Inputs(), targets = plan.Targets();
  for (auto* list : {&inputs, &targets}) {
    for (CsvVariable& v : *list) {
      v.name = ThroughLabelFile(v.name);
      for (std::string& category : v.categories) category = ThroughLabelFile(category);
    }
  }
  TCsvPlan rebuilt(inputs, targets);
  rebuilt.Bind(table.header, true);
  Check(SameData(*rebuilt.Convert(table.rows, missing).data, data), "rebuilt plan");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t how = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const CsvOptions options = Options(how);
  const int stretch = 1 + (how >> 4);
  const std::size_t piece = 1 + ((how >> 4) ^ (how & 0xF));
  const CsvMissing missing = (how & 8) != 0 ? CsvMissing::Drop : CsvMissing::Refuse;

  std::pair<CsvHeader, Table> whole;
  try {
    whole = ReadStretches(text, text.size() + 1, 1 << 30, options);
  } catch (const FileTools::Error&) {
    return 0;
  }
  Check(ReadStretches(text, piece, stretch, options).second == whole.second, "stretches");

  CsvOptions again = options;
  again.delimiter = 0;
  const auto [header, table] = ReadStretches(Write(whole.first, whole.second), 4096, 1 << 30, again);
  Check(header.names == whole.first.names, "names written and read");
  Check(header.delimiter == whole.first.delimiter || whole.first.Columns() == 1, "delimiter written and read");
  Check(table == whole.second, "fields written and read");

  CheckPlan(text, options, missing);
  return 0;
}
