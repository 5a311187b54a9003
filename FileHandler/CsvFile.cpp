/*
 * Reads and writes delimited text. The reader pulls bytes from the stream's buffer in chunks,
 * skips the kBom bytes and blank lines, takes the delimiter from the options or detects it from
 * the first record, and parses that record as the header or as the first data row. ReadRows then
 * parses records into CsvRows, which keeps every field of a batch in one string with an array of
 * end offsets and the line of each row. Memory the file makes the reader hold beyond its fixed
 * buffer is checked against options.maxBytes. The writer buffers rows, quotes fields so that the
 * reader gets the same fields back, and hands the buffer to the stream in chunks.
 */
#include "FileHandler/CsvFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <istream>
#include <ostream>
#include <streambuf>
#include <unordered_map>
#include <utility>

#include "Common/Check.h"
#include "Common/NumberText.h"
#include "Common/Raise.h"

namespace mirk {

namespace {

using Traits = std::char_traits<char>;
constexpr int kEof = Traits::eof();
// What the reader asks of the stream at a time.
constexpr std::size_t kChunk = std::size_t{1} << 16;
// The writer hands its buffer to the stream once it holds this much.
constexpr std::size_t kWriteChunk = std::size_t{1} << 16;
constexpr char kBom[] = "\xEF\xBB\xBF";
// Detect picks among these; on a tie max_element keeps the earliest, so a comma beats a semicolon,
// which beats a tab.
constexpr std::string_view kCandidates = ",;\t";

// Quotes and line breaks already have roles in the parser, and a zero delimiter in the options
// means "detect".
bool CanDelimit(char c) noexcept { return c != '"' && c != '\n' && c != '\r' && c != '\0'; }

// Strips spaces and tabs at both ends only, e.g. " 1.5\t" becomes "1.5"; used before number
// parsing.
std::string_view Trimmed(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// ---- Rows ------------------------------------------------------------------------

std::string_view CsvRows::Field(int row, int column) const {
  MIRK_CHECK(row >= 0 && row < Size() && column >= 0 && column < columns_);
  // Fields are stored row by row, and ends_[i] is where field i ends in text_. With 3 columns, row
  // 1 column 2 is i = 5, running from ends_[4] to ends_[5].
  const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                        static_cast<std::size_t>(column);
  const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(begin, ends_[i] - begin);
}

// The views point into text_ and last only until the rows are cleared or appended to.
std::vector<std::string_view> CsvRows::Fields(int row) const {
  std::vector<std::string_view> fields;
  fields.reserve(static_cast<std::size_t>(columns_));
  for (int c = 0; c < columns_; ++c) fields.push_back(Field(row, c));
  return fields;
}

long CsvRows::Line(int row) const {
  MIRK_CHECK(row >= 0 && row < Size());
  return lines_[static_cast<std::size_t>(row)];
}

// The budget measure: the text plus both index arrays, counted by size, not capacity.
std::uint64_t CsvRows::Bytes() const noexcept {
  return text_.size() + ends_.size() * sizeof(std::size_t) + lines_.size() * sizeof(long);
}

void CsvRows::Clear() noexcept {
  text_.clear();
  ends_.clear();
  lines_.clear();
}

void CsvRows::AppendRow(std::span<const std::string_view> fields, long line) {
  // The first row appended to an empty store fixes the column count (after Clear too, since Clear
  // empties both arrays); every later row must match it.
  if (lines_.empty() && ends_.empty()) columns_ = static_cast<int>(fields.size());
  MIRK_CHECK(static_cast<int>(fields.size()) == columns_);
  for (std::string_view field : fields) {
    text_.append(field);
    ends_.push_back(text_.size());
  }
  lines_.push_back(line);
}

// ---- Header ----------------------------------------------------------------------

int CsvHeader::FindColumn(std::string_view name) const noexcept {
  // An empty name never matches, so header columns without a name cannot be looked up; the first
  // match wins.
  if (name.empty()) return -1;
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

int CsvHeader::RequireColumn(std::string_view name) const {
  const int column = FindColumn(name);
  if (column < 0) Fail(line, "Column " + CsvQuoted(name) + " is not in the header");
  return column;
}

// Unnamed or out-of-range columns get a 1-based number, e.g. column 0 becomes "column 1".
std::string CsvHeader::ColumnLabel(int column) const {
  const std::size_t c = static_cast<std::size_t>(column);
  if (c < names.size() && !names[c].empty()) return "column " + CsvQuoted(names[c]);
  return "column " + std::to_string(column + 1);
}

void CsvHeader::Fail(long at, std::string message) const {
  FileTools::Fail(nullptr, std::move(message), fileName, at);
}

// ---- Reader ----------------------------------------------------------------------

struct TCsvReader::State {
  State(std::istream& s, const CsvOptions& o) : in(s), sb(s.rdbuf()), options(o) {}

  std::istream& in;
  std::streambuf* sb;
  CsvOptions options;
  // Doubled by ReadMore when a field outgrows it; every byte beyond kChunk counts toward the
  // budget.
  std::vector<char> buffer = std::vector<char>(kChunk);
  std::size_t pos = 0;
  std::size_t end = 0;
  bool eof = false;
  long line = 1;  // the line of the next character
  // Indexed by unsigned byte value; Start sets the delimiter, the quote, LF and CR.
  std::array<bool, 256> stops{};  // bytes that end an unquoted run
  CsvHeader header;
  CsvRows first;  // without a header: the first row, until the first stretch takes it
  bool done = false;
  std::int64_t rowsRead = 0;

  [[noreturn]] void Fail(long at, std::string message) const {
    FileTools::Fail(&in, std::move(message), options.fileName, at);
  }

  std::string Label(int column) const { return header.ColumnLabel(column); }

  // ---- Input ----

  // Reads into `to` what the stream has at hand, waiting only for the
  // first byte, so that a pipe's rows come through as they arrive; 0 at
  // the end of input.
  std::size_t Take(char* to, std::size_t room) {
    // sgetc waits until a byte or the end is available; after that, in_avail reports what can be
    // read without waiting. Clamping to at least 1 keeps sgetn from asking for nothing. Once eof
    // is set it stays set.
    if (eof || sb == nullptr || sb->sgetc() == kEof) {
      eof = true;
      return 0;
    }
    const std::streamsize ready = std::clamp<std::streamsize>(sb->in_avail(), 1, static_cast<std::streamsize>(room));
    const std::streamsize n = sb->sgetn(to, ready);
    if (n <= 0) eof = true;
    return n <= 0 ? 0 : static_cast<std::size_t>(n);
  }

  int Refill() {
    // Drops every buffered byte, so callers use it only after they have copied what they need out
    // of the buffer.
    pos = 0;
    end = Take(buffer.data(), buffer.size());
    return end == 0 ? kEof : static_cast<unsigned char>(buffer[0]);
  }

  int Peek() { return pos < end ? static_cast<unsigned char>(buffer[pos]) : Refill(); }

  // Adds to the buffered bytes without dropping any (growing the buffer
  // when it is full); false at the end of input.
  bool ReadMore(long at) {
    // Unread bytes move to the front first, so the buffer grows only when a single field fills it.
    // Growing a full 64 KiB buffer checks 64 KiB of extra memory before resizing to 128 KiB.
    if (pos > 0) {
      std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(pos),
                buffer.begin() + static_cast<std::ptrdiff_t>(end), buffer.begin());
      end -= pos;
      pos = 0;
    }
    if (end == buffer.size()) {
      CheckBudget(buffer.size() * 2 - kChunk, at);
      buffer.resize(buffer.size() * 2);
    }
    const std::size_t n = Take(buffer.data() + end, buffer.size() - end);
    end += n;
    return n > 0;
  }

  // bytes: what the file made the reader hold besides its fixed read
  // buffer.
  void CheckBudget(std::uint64_t bytes, long at) const {
    if (bytes > options.maxBytes) {
      Fail(at, "CSV rows exceed the reader's limit of " + std::to_string(options.maxBytes) + " bytes");
    }
  }

  // Consumes a line break that Peek found: LF, CRLF or CR. True for CRLF.
  bool TakeLineBreak() {
    // The break must sit at pos. CR followed by LF counts as one line; Peek may refill, which is
    // safe because the CR was already consumed.
    const char c = buffer[pos++];
    ++line;
    if (c == '\r' && Peek() == '\n') {
      ++pos;
      return true;
    }
    return false;
  }

  void SkipEmptyLines() {
    for (int c = Peek(); c == '\n' || c == '\r'; c = Peek()) TakeLineBreak();
  }

  // ---- Start ----

  void SkipBom() {
    // Gathers up to three bytes, fewer at the end of input; shorter input simply has no kBom.
    while (end - pos < 3 && ReadMore(line)) {
    }
    if (end - pos >= 3 && std::equal(kBom, kBom + 3, buffer.begin() + static_cast<std::ptrdiff_t>(pos))) pos += 3;
  }

  // The candidate that stands most often outside quotes in the first line;
  // the whole line is brought into the buffer to count.
  char Detect() {
    // Scans without consuming. ReadMore may shift the bytes to the front, so the scan keeps its
    // offset from pos. A doubled quote toggles twice and leaves the state unchanged, and line
    // breaks inside quotes do not end the line. For example, "a;b;c,d" counts two semicolons and
    // one comma and picks ';'.
    std::array<long, 3> counts{};
    bool quoted = false;
    for (std::size_t i = pos;; ++i) {
      if (i == end) {
        const std::size_t offset = i - pos;
        if (!ReadMore(line)) break;
        i = pos + offset;
      }
      const char c = buffer[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted) {
        if (c == '\n' || c == '\r') break;
        const std::size_t k = kCandidates.find(c);
        if (k != std::string_view::npos) ++counts[k];
      }
    }
    const auto best = std::max_element(counts.begin(), counts.end());
    return *best == 0 ? ',' : kCandidates[static_cast<std::size_t>(best - counts.begin())];
  }

  void Start() {
    SkipBom();
    SkipEmptyLines();
    if (Peek() == kEof) Fail(line, "The file is empty");
    // Must be set before the stops and before the first Record, which compares each byte with
    // header.delimiter.
    header.delimiter = options.delimiter != 0 ? options.delimiter : Detect();
    for (char c : {header.delimiter, '"', '\n', '\r'}) stops[static_cast<unsigned char>(c)] = true;
    header.hasHeader = options.header;
    header.fileName = options.fileName;

    CsvRows row;
    long at = 0;
    bool crlf = false;
    // With -1 any field count is accepted, so this record fixes the column count. Record sets
    // neither lines_ nor columns_, hence the two assignments after it.
    Record(row, -1, at, &crlf);
    header.lineEnd = crlf ? "\r\n" : "\n";
    header.line = at;
    row.lines_.push_back(at);
    row.columns_ = static_cast<int>(row.ends_.size());
    header.names.assign(row.ends_.size(), std::string());
    if (!header.hasHeader) {
      first = std::move(row);
      return;
    }
    for (int c = 0; c < row.columns_; ++c) header.names[static_cast<std::size_t>(c)] = row.Field(0, c);
    // The keys are views into header.names, which is not resized afterward. Empty names may
    // repeat.
    std::unordered_map<std::string_view, int> seen;
    for (int c = 0; c < row.columns_; ++c) {
      const std::string& name = header.names[static_cast<std::size_t>(c)];
      if (name.empty()) continue;
      const auto [it, fresh] = seen.emplace(name, c);
      if (!fresh) {
        Fail(at, "Column " + CsvQuoted(name) + " appears twice in the header: columns " +
                     std::to_string(it->second + 1) + " and " + std::to_string(c + 1));
      }
    }
    SkipEmptyLines();
    if (Peek() == kEof) Fail(at, "The file has a header but no rows");
  }

  // ---- Records ----

  // The bytes of an unquoted field up to the next stop byte, which is
  // returned (not consumed), or kEof.
  int Unquoted(CsvRows& rows, long at) {
    // Copies the run before refilling, so Refill loses no field bytes. The budget counts the
    // stored rows plus the buffer's growth beyond kChunk.
    for (;;) {
      std::size_t i = pos;
      while (i < end && !stops[static_cast<unsigned char>(buffer[i])]) ++i;
      rows.text_.append(buffer.data() + pos, i - pos);
      pos = i;
      if (pos < end) return static_cast<unsigned char>(buffer[pos]);
      CheckBudget(rows.Bytes() + (buffer.size() - kChunk), at);
      if (Refill() == kEof) return kEof;
    }
  }

  // The bytes of a quoted field after its opening quote, through the
  // closing one.
  void Quoted(CsvRows& rows, int column, long at) {
    // The opening line is kept so an unclosed field is reported where it began. Line breaks inside
    // the quotes are kept as they are (CRLF stays two bytes) and counted as one line each; a
    // doubled quote stores one quote.
    const long opened = line;
    for (;;) {
      std::size_t i = pos;
      while (i < end && buffer[i] != '"' && buffer[i] != '\n' && buffer[i] != '\r') ++i;
      rows.text_.append(buffer.data() + pos, i - pos);
      pos = i;
      if (pos == end) {
        CheckBudget(rows.Bytes() + (buffer.size() - kChunk), at);
        if (Refill() == kEof) Fail(opened, "Quoted field of " + Label(column) + " is not closed");
        continue;
      }
      const char c = buffer[pos++];
      if (c == '"') {
        if (Peek() != '"') return;
        ++pos;
        rows.text_ += '"';
        continue;
      }
      rows.text_ += c;
      if (c == '\r' && Peek() == '\n') {
        ++pos;
        rows.text_ += '\n';
      }
      ++line;
    }
  }

  // Appends the fields of the next record to rows (its line to `at`);
  // false at the end of input. columns < 0 takes any count.
  bool Record(CsvRows& rows, int columns, long& at, bool* endsWithCrlf) {
    // Blank lines between records are skipped, so they never become rows. A trailing delimiter
    // yields an empty last field: "a,b," gives three fields.
    SkipEmptyLines();
    if (Peek() == kEof) return false;
    at = line;
    int fields = 0;
    for (;;) {
      int c = Peek();
      if (c == '"') {
        ++pos;
        Quoted(rows, fields, at);
        c = Peek();
        if (c != header.delimiter && c != '\n' && c != '\r' && c != kEof)
          Fail(line, "Text after the closing quote of " + Label(fields));
      } else {
        c = Unquoted(rows, at);
        if (c == '"') Fail(line, "Quote inside the unquoted field of " + Label(fields));
      }
      rows.ends_.push_back(rows.text_.size());
      ++fields;
      CheckBudget(rows.Bytes() + (buffer.size() - kChunk), at);
      if (c == header.delimiter) {
        ++pos;
        continue;
      }
      const bool crlf = c != kEof && TakeLineBreak();
      if (endsWithCrlf != nullptr) *endsWithCrlf = crlf;
      break;
    }
    // Only the first record is read with columns < 0; every later record must match the column
    // count.
    if (columns >= 0 && fields != columns) Ragged(fields, columns, at);
    return true;
  }

  [[noreturn]] void Ragged(int fields, int columns, long at) const {
    std::string message = "Row has " + std::to_string(fields) + (fields == 1 ? " field" : " fields") +
                          " where the " + (header.hasHeader ? "header" : "first row") + " has " +
                          std::to_string(columns) + ": ";
    // With too few fields, the first absent column is named: a 2-field row under a 3-column header
    // reports column 3 as missing. With too many, the last expected column is named.
    if (fields < columns) {
      message += Label(fields) + " is missing";
    } else {
      message += "more fields after the last, " + Label(columns - 1);
    }
    Fail(at, std::move(message));
  }
};

TCsvReader::TCsvReader(std::istream& in, const CsvOptions& options)
    : state_(std::make_unique<State>(in, options)) {
  // Start runs inside the constructor, so an empty file, a duplicate header name or a header
  // without rows fails construction.
  if (options.delimiter != 0 && !CanDelimit(options.delimiter))
    Refuse("Delimiter must not be a quote, a line break or NUL", "TCsvReader");
  state_->Start();
}

TCsvReader::~TCsvReader() = default;

const CsvHeader& TCsvReader::Header() const noexcept { return state_->header; }
bool TCsvReader::Done() const noexcept { return state_->done; }
std::int64_t TCsvReader::RowsRead() const noexcept { return state_->rowsRead; }

// rows is always cleared and takes the header's column count, even when nothing is read.
int TCsvReader::ReadRows(int rowCount, CsvRows& rows) {
  State& s = *state_;
  rows.Clear();
  rows.columns_ = s.header.Columns();
  if (rowCount <= 0) return 0;
  int count = 0;
  // Without a header, the first record was parsed in Start and is handed over as row 0 of the
  // first batch.
  if (s.first.Size() > 0) {
    std::swap(rows, s.first);
    s.first = CsvRows();
    count = 1;
  }
  for (long at = 0; count < rowCount && !s.done; ++count) {
    // Record does not store the line, so it is pushed here. Once the input ends, done stays set
    // and later calls return 0.
    if (!s.Record(rows, rows.columns_, at, nullptr)) {
      s.done = true;
      break;
    }
    rows.lines_.push_back(at);
  }
  s.rowsRead += count;
  return count;
}

// ---- Fields ----------------------------------------------------------------------

bool IsCsvMissing(std::string_view field) noexcept {
  // Exact, case-sensitive matches without trimming; any other field counts as missing when
  // ParseDoubleWhole accepts its trimmed text and yields NaN.
  static constexpr std::array<std::string_view, 19> kMissing = {
      "",     "NA",  "nan",  "NaN",  "NULL",     "null", "None", "N/A",   "n/a",     "#N/A",
      "#N/A N/A", "#NA", "<NA>", "-NaN", "-nan", "1.#IND", "-1.#IND", "1.#QNAN", "-1.#QNAN"};
  if (std::find(kMissing.begin(), kMissing.end(), field) != kMissing.end()) return true;
  double value = 0.0;
  return ParseDoubleWhole(Trimmed(field), value) && std::isnan(value);
}

bool ParseCsvNumber(std::string_view field, double& value) noexcept {
  double parsed = 0.0;
  // value is left unchanged on failure; NaN is refused so that missing values never pass as
  // numbers.
  if (!ParseDoubleWhole(Trimmed(field), parsed) || std::isnan(parsed)) return false;
  value = parsed;
  return true;
}

std::string CsvQuoted(std::string_view text) {
  // Text for messages: the first 60 bytes, control bytes as \xHH (a tab becomes \x09), with "..."
  // appended when the text is longer.
  constexpr std::size_t kShown = 60;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kShown) out += "...";
  out += '"';
  return out;
}

// ---- Writer ----------------------------------------------------------------------

TCsvWriter::TCsvWriter(std::ostream& out, char delimiter, std::string_view lineEnd)
    : out_(out), delimiter_(delimiter), lineEnd_(lineEnd), special_{delimiter, '"', '\n', '\r'} {
  if (!CanDelimit(delimiter)) Refuse("Delimiter must not be a quote, a line break or NUL", "TCsvWriter");
  if (lineEnd != "\n" && lineEnd != "\r\n") Refuse("Line end must be LF or CRLF", "TCsvWriter");
}

// Flushes what is still buffered, and an exception from the stream goes no further than the
// destructor.
TCsvWriter::~TCsvWriter() {
  try {
    Flush();
  } catch (...) {
    // A stream that throws has reported its failure to whoever set it so.
  }
}

void TCsvWriter::WriteHeader(std::span<const std::string> names) {
  for (const std::string& name : names) Field(name);
  EndRow();
}

// The first field of a row waits in first_ until a second field arrives or the row ends, because a
// field that stands alone in its row is quoted by stricter rules.
void TCsvWriter::Field(std::string_view text) {
  if (rowFields_ == 0) {
    first_.assign(text);
  } else {
    if (rowFields_ == 1) AppendField(first_, false);
    buffer_ += delimiter_;
    AppendField(text, false);
  }
  ++rowFields_;
}

void TCsvWriter::Fields(const CsvRows& rows, int row) {
  for (int c = 0; c < rows.Columns(); ++c) Field(rows.Field(row, c));
}

// NaN is written as "nan", which IsCsvMissing reads back as missing.
void TCsvWriter::Number(double value) {
  number_.clear();
  if (std::isnan(value)) {
    number_ = "nan";
  } else {
    AppendShortest(number_, value);
  }
  Field(number_);
}

void TCsvWriter::Number(double value, int precision) {
  if (precision < 1 || precision > 17) Refuse("Precision must lie in 1 to 17", "TCsvWriter::Number");
  number_.clear();
  if (std::isnan(value)) {
    number_ = "nan";
  } else {
    AppendGeneral(number_, value, precision);
  }
  Field(number_);
}

// A row without fields writes nothing, since the reader would skip a blank line anyway. Buffers of
// kWriteChunk bytes or more go to the stream here.
void TCsvWriter::EndRow() {
  if (rowFields_ == 0) return;
  if (rowFields_ == 1) AppendField(first_, true);
  buffer_ += lineEnd_;
  rowFields_ = 0;
  firstRow_ = false;
  if (buffer_.size() >= kWriteChunk) Flush();
}

// The buffer is cleared once written, whatever state the stream ends in; the result is the
// stream's good().
bool TCsvWriter::Flush() {
  if (!buffer_.empty()) {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  return out_.good();
}

// Quotes any field holding the delimiter, a quote, CR or LF. In the first row it also quotes any
// field holding a Detect candidate, so detection on reading counts only real delimiters. An empty
// lone field becomes "" so its line is not blank, and a leading kBom at the start of the output is
// quoted so SkipBom keeps it. Inner quotes are doubled: a"b becomes "a""b".
void TCsvWriter::AppendField(std::string_view text, bool alone) {
  const bool atStart = firstRow_ && buffer_.empty();
  bool quote = text.find_first_of(special_) != std::string_view::npos;
  if ((firstRow_ || alone) && text.find_first_of(kCandidates) != std::string_view::npos) quote = true;
  if (alone && text.empty()) quote = true;
  if (atStart && text.starts_with(kBom)) quote = true;
  if (!quote) {
    buffer_.append(text);
    return;
  }
  buffer_ += '"';
  for (char c : text) {
    if (c == '"') buffer_ += '"';
    buffer_ += c;
  }
  buffer_ += '"';
}

}  // namespace mirk
