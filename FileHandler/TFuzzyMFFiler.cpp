/*
 * Saves and loads a TMFSetList as nested MFList, MFSet and MF blocks of the structured text.
 * Saving first checks the whole list with CheckWritable, so nothing is written when it would be
 * refused. MFListWriter then walks list, sets and MFs and writes each number through NumberText so
 * it reads back bit for bit. Loading runs MFListReader, which reads the blocks strictly in order
 * through one ScratchBuffer and builds each shape by its type name. Before allocating, it checks
 * every announced count against the limits and against the bytes left in a seekable stream. Every
 * load failure is rethrown with the stream's line.
 */
#include "FileHandler/TFuzzyMFFiler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "Common/Check.h"
#include "Common/Exceptions.h"
#include "Common/Raise.h"
#include "Common/NumberText.h"
#include "FileHandler/ParseTools.h"

namespace mirk {

namespace {

// The default number of decimals written, and the minimum NumberText ever writes.
constexpr int kPrecision = 7;

constexpr const char* kLoadWhere = "TFuzzyMFFiler::LoadMFList";
// The operation name of the bounds error is spelled this way in the
// system's messages.
constexpr const char* kBoundsWhere = "TFuzzyMFFIler::LoadMFlist";
constexpr const char* kSaveWhere = "TFuzzyMFFiler::SaveMFList";

// The shortest texts a set and an MF can take: a count that would need more
// bytes than the rest of the file holds cannot be honest.
constexpr std::string_view kShortestSet =
    "[MFSet][MFSetInfo][Index=0][LowerBound=0 UpperBound=1][NumberOfMF=1][~MFSetInfo]"
    "[MF][Index=0][~MF][~MFSet]";
// 18 characters, so a stream with 180 bytes left can announce at most 10 MFs in one set.
constexpr std::string_view kShortestMF = "[MF][Index=0][~MF]";

// ---- The five shapes by type name -----------------------------------------------

enum class Shape { Singleton, Triangular, Rectangular, LeftShoulder, RightShoulder, Unknown };

// Shared by writer and reader, so both pick the same parameter keys for a type name; case is
// ignored.
Shape ShapeOf(std::string_view type) noexcept {
  if (strcasecmp(type, "Singleton") == 0) return Shape::Singleton;
  if (strcasecmp(type, "Triangular") == 0) return Shape::Triangular;
  if (strcasecmp(type, "Rectangular") == 0) return Shape::Rectangular;
  if (strcasecmp(type, "LeftShoulderedTriangular") == 0) return Shape::LeftShoulder;
  if (strcasecmp(type, "RightShoulderedTriangular") == 0) return Shape::RightShoulder;
  return Shape::Unknown;
}

// ---- Writing --------------------------------------------------------------------

bool SameDouble(double a, double b) noexcept {
  // Bit equality tells -0.0 from 0.0; two NaNs count as equal when their signs agree.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b));
}

// Seven decimals when they read back to the same double; otherwise the
// shortest fixed text that does, never with fewer than seven decimals.
std::string NumberText(double value) {
  // For example, 0.1 gives "0.1000000", which parses back to 0.1 and is returned. 1e-10 gives
  // "0.0000000", which parses to 0, so it falls through to the exact text "0.0000000001".
  std::string text = FormatFixed(value, kPrecision);
  double back = 0.0;
  if (ParseDoublePrefix(text, back) && SameDouble(back, value)) return text;
  // Sign, up to 309 integer digits or 324 decimals, point.
  text.resize(330);
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                    std::chars_format::fixed);
  MIRK_CHECK(result.ec == std::errc());
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  const std::size_t point = text.find('.');
  const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
  // to_chars gives no point for a value without a fraction; 3e20 becomes "300000000000000000000"
  // and then gains ".0000000".
  if (point == std::string::npos) text.push_back('.');
  if (decimals < static_cast<std::size_t>(kPrecision)) text.append(kPrecision - decimals, '0');
  return text;
}

[[noreturn]] void RefuseToSave(const char* message) { Refuse(message, kSaveWhere); }

// A text the file would hold: none, or one token.
void CheckToken(const char* text) {
  if (text != nullptr && !IsSingleToken(text)) RefuseToSave("Name is not a single token");
}

// Repeats the reader's refusals so every list that is saved can be loaded; null MF slots pass,
// since the writer has a form for them.
void CheckWritable(const TMFSetList& list) {
  CheckToken(list.GetListName());
  for (int k = 0; k < list.GetVariablesRepresented(); ++k) {
    const TBasicMFSet* set = list.GetMFSet(k);
    if (set == nullptr) RefuseToSave("MF set slot empty");
    // The reader's own checks of a set.
    if (set->GetNumberOfMF() < 1) RefuseToSave("NumberOfMF must be > 0");
    // Negated so a NaN bound is refused as well.
    if (!(set->GetUpperBound() > set->GetLowerBound())) RefuseToSave("UpperBound must be > LowerBound");
    CheckToken(set->GetName());
    CheckToken(set->GetType());
    for (int j = 0; j < set->GetNumberOfMF(); ++j) {
      if (const TBasicMF* mf = set->GetMF(j)) {
        CheckToken(mf->GetName());
        CheckToken(mf->GetType());
      }
    }
  }
}

class MFListWriter {
 public:
  explicit MFListWriter(std::ostream& out) : out_(out) {}

  void List(const TMFSetList& list) {
    WriteBlockStart(buffer_, out_, "MFList", true);
    WriteNewLine(buffer_, out_);
    WriteBlockStart(buffer_, out_, "MFListInfo", true);
    WriteIntegerEntry(buffer_, out_, "VariablesRepresented", list.GetVariablesRepresented(), true);
    // ListName is left out entirely when the list has no name.
    if (const char* name = list.GetListName()) WriteStringEntry(buffer_, out_, "ListName", name, true);
    WriteBlockEnd(buffer_, out_, "MFListInfo");
    WriteNewLine(buffer_, out_);
    // CheckWritable has already refused null set slots, so the dereference is covered.
    for (int k = 0; k < list.GetVariablesRepresented(); ++k) Set(*list.GetMFSet(k), k);
    WriteBlockEnd(buffer_, out_, "MFList");
    WriteNewLine(buffer_, out_);
  }

 private:
  void Set(const TBasicMFSet& set, int index) {
    WriteBlockStart(buffer_, out_, "MFSet", true);
    WriteNewLine(buffer_, out_);
    WriteBlockStart(buffer_, out_, "MFSetInfo", true);
    NameIndexType(set.GetName(), index, set.GetType());
    Numbers({{"LowerBound", set.GetLowerBound()}, {"UpperBound", set.GetUpperBound()}});
    WriteIntegerEntry(buffer_, out_, "NumberOfMF", set.GetNumberOfMF(), true);
    WriteBlockEnd(buffer_, out_, "MFSetInfo");
    WriteNewLine(buffer_, out_);
    // An MF block is written for every slot, so the reader meets exactly NumberOfMF MF blocks.
    for (int j = 0; j < set.GetNumberOfMF(); ++j) MF(set.GetMF(j), j);
    WriteBlockEnd(buffer_, out_, "MFSet");
    WriteNewLine(buffer_, out_);
  }

  // An empty slot gets only its Index and no Type, so the reader builds no shape and leaves that
  // slot empty.
  void MF(const TBasicMF* mf, int index) {
    WriteBlockStart(buffer_, out_, "MF", true);
    if (mf == nullptr) {
      NameIndexType(nullptr, index, nullptr);
    } else {
      NameIndexType(mf->GetName(), index, mf->GetType());
      Parameters(*mf);
    }
    WriteBlockEnd(buffer_, out_, "MF");
    WriteNewLine(buffer_, out_);
  }

  // The shape's parameters, chosen by its type name. A shape from outside
  // the library gets none, as the reader expects of an unknown type.
  void Parameters(const TBasicMF& mf) {
    // Parameters are written only when the type name and the dynamic class agree; otherwise the
    // block holds no parameters.
    switch (ShapeOf(mf.GetType())) {
      case Shape::Singleton:
        if (const auto* s = dynamic_cast<const TSingletonMF*>(&mf)) {
          WriteStringEntry(buffer_, out_, "Centre", NumberText(s->Centre), true);
        }
        return;
      case Shape::Triangular:
        if (const auto* t = dynamic_cast<const TTriangularMF*>(&mf)) {
          Numbers({{"LeftBound", t->LeftBound}, {"Centre", t->Centre}, {"RightBound", t->RightBound}});
        }
        return;
      case Shape::Rectangular:
        if (const auto* r = dynamic_cast<const TRectangularMF*>(&mf)) {
          Numbers({{"LeftBound", r->LeftBound}, {"RightBound", r->RightBound}});
        }
        return;
      case Shape::LeftShoulder:
        if (const auto* l = dynamic_cast<const TLShoulderTriangularMF*>(&mf)) {
          Numbers({{"Centre", l->Centre}, {"RightBound", l->RightBound}});
        }
        return;
      case Shape::RightShoulder:
        if (const auto* r = dynamic_cast<const TRShoulderTriangularMF*>(&mf)) {
          Numbers({{"LeftBound", r->LeftBound}, {"Centre", r->Centre}});
        }
        return;
      case Shape::Unknown:
        return;
    }
  }

  // Name and Type are dropped when null, matching ReadNameIndexType, which takes Index alone.
  void NameIndexType(const char* name, int index, const char* type) {
    WriteOpenBracket(buffer_, out_, true);
    if (name != nullptr) WriteStringEntry(buffer_, out_, "Name", name, false);
    WriteIntegerEntry(buffer_, out_, "Index", index, false);
    if (type != nullptr) WriteStringEntry(buffer_, out_, "Type", type, false);
    WriteCloseBracket(buffer_, out_, true, true);
  }

  struct Number {
    const char* key;
    double value;
  };

  // One compound statement of numbers.
  void Numbers(std::initializer_list<Number> numbers) {
    WriteOpenBracket(buffer_, out_, true);
    for (const Number& n : numbers) WriteStringEntry(buffer_, out_, n.key, NumberText(n.value), false);
    WriteCloseBracket(buffer_, out_, true, true);
  }

  std::ostream& out_;
  ScratchBuffer buffer_;
};

// ---- Reading --------------------------------------------------------------------

struct NameIndexTypeParts {
  std::optional<std::string> name;
  long index = 0;
  std::optional<std::string> type;
};

const char* OrNull(const std::optional<std::string>& text) noexcept {
  return text ? text->c_str() : nullptr;
}

class MFListReader {
 public:
  // A negative limit becomes 0, so any positive count is refused. Limits above INT_MAX are cut so
  // the int casts after CheckCount stay in range.
  MFListReader(std::istream& in, const TFuzzyMFFiler::Limits& limits)
      : in_(in),
        maxSets_(std::clamp(limits.maxSets, 0L, static_cast<long>(INT_MAX))),
        maxMFPerSet_(std::clamp(limits.maxMFPerSet, 0L, static_cast<long>(INT_MAX))) {}

  // The header must hold VariablesRepresented and then ListName, each alone in its bracket.
  void List(std::unique_ptr<TMFSetList>& list) {
    const std::string top = OpenBlock(kNoBlock, "MFList");
    const std::string info = OpenBlock(top, "MFListInfo");
    const long sets = GetIntegerEntry(buffer_, in_, Plain(info), "VariablesRepresented");
    const std::string name = GetStringEntry(buffer_, in_, Plain(info), "ListName");
    CloseBlock(info);
    // The counts are checked only after the info block is closed, so a syntax fault inside it is
    // reported first.
    if (sets < 0) RefuseData("VariablesRepresented must be >= 0");
    CheckCount(sets, maxSets_, kShortestSet.size(), "VariablesRepresented", " sets");

    // Assigned before any set is read, so a failure leaves the caller the sets completed so far.
    list = std::make_unique<TMFSetList>(static_cast<int>(sets), name.c_str());
    for (int k = 0; k < sets; ++k) list->SetMFSet(k, Set(top));
    CloseBlock(top);
  }

 private:
  // Inside MFSetInfo the order is fixed: the name/index/type bracket, one bracket with LowerBound
  // then UpperBound, then NumberOfMF alone.
  std::unique_ptr<TBasicMFSet> Set(std::string_view top) {
    const std::string block = OpenBlock(top, "MFSet");
    const std::string info = OpenBlock(block, "MFSetInfo");
    const NameIndexTypeParts head = ReadNameIndexType(info);
    const Statement lowerPart = Next(info);
    const double lower = GetNumberEntry(buffer_, in_, lowerPart, "LowerBound");
    const Statement upperPart = Following(lowerPart, info);
    const double upper = GetNumberEntry(buffer_, in_, upperPart, "UpperBound");
    RequireClosed(upperPart);
    const long count = GetIntegerEntry(buffer_, in_, Plain(info), "NumberOfMF");
    CloseBlock(info);

    if (count < 1) RefuseData("NumberOfMF must be > 0");
    // Negated so NaN bounds are refused.
    if (!(upper > lower)) Refuse("UpperBound must be > LowerBound", kBadFileData, kBoundsWhere);
    CheckCount(count, maxMFPerSet_, kShortestMF.size(), "NumberOfMF", " MFs");

    auto set = std::make_unique<TBasicMFSet>(OrNull(head.type), OrNull(head.name),
                                             static_cast<int>(count), lower, upper);
    // Exactly count MF blocks are read; the Index inside each one, not its position, chooses the
    // slot.
    for (long j = 0; j < count; ++j) MF(block, *set);
    CloseBlock(block);
    return set;
  }

  void MF(std::string_view setBlock, TBasicMFSet& set) {
    const std::string block = OpenBlock(setBlock, "MF");
    const NameIndexTypeParts head = ReadNameIndexType(block);
    // Without a Type nothing is built and no parameters are read; the slot stays as the set was
    // constructed.
    std::unique_ptr<TBasicMF> mf = head.type ? BuildShape(block, *head.type, OrNull(head.name)) : nullptr;
    if (mf != nullptr) {
      // An index beyond int is outside the set all the same.
      const bool fits = head.index >= INT_MIN && head.index <= INT_MAX;
      // The set's own range check then rejects -1, just as it rejects an index beyond int.
      set.SetMF(fits ? static_cast<int>(head.index) : -1, std::move(mf));
    }
    CloseBlock(block);
  }

  // Reads the parameters of a shape and builds it; nullptr (reading
  // nothing) for a type that is none of the five.
  std::unique_ptr<TBasicMF> BuildShape(std::string_view block, std::string_view type,
                                       const char* name) {
    switch (ShapeOf(type)) {
      case Shape::Singleton: {
        const double centre = GetNumberEntry(buffer_, in_, Plain(block), "Centre");
        return std::make_unique<TSingletonMF>(name, centre);
      }
      case Shape::Triangular: {
        const auto [left, centre, right] = Numbers<3>(block, {"LeftBound", "Centre", "RightBound"});
        return std::make_unique<TTriangularMF>(name, left, centre, right);
      }
      case Shape::Rectangular: {
        const auto [left, right] = Numbers<2>(block, {"LeftBound", "RightBound"});
        return std::make_unique<TRectangularMF>(name, left, right);
      }
      case Shape::LeftShoulder: {
        const auto [centre, right] = Numbers<2>(block, {"Centre", "RightBound"});
        return std::make_unique<TLShoulderTriangularMF>(name, centre, right);
      }
      case Shape::RightShoulder: {
        const auto [left, centre] = Numbers<2>(block, {"LeftBound", "Centre"});
        return std::make_unique<TRShoulderTriangularMF>(name, left, centre);
      }
      case Shape::Unknown:
        break;
    }
    return nullptr;
  }

  // One compound statement of N numbers with these keys, in this order.
  template <std::size_t N>
  std::array<double, N> Numbers(std::string_view block, const std::array<const char*, N>& keys) {
    // The first key opens a bracket and the rest must continue it. If the bracket closes early,
    // Following yields an empty statement and GetNumberEntry reports the missing key.
    std::array<double, N> values{};
    Statement part = Next(block);
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) part = Following(part, block);
      values[i] = GetNumberEntry(buffer_, in_, part, keys[i]);
    }
    RequireClosed(part);
    return values;
  }

  // [Name=... Index=... Type=...]: the Name and Type parts may be left out.
  NameIndexTypeParts ReadNameIndexType(std::string_view block) {
    // Name is recognised by its key only in first position; Index is required; Type is read only
    // when Index is not the last part.
    NameIndexTypeParts parts;
    Statement part = Next(block);
    if (part.kind == StAssign && strcasecmp(part.name, "Name") == 0) {
      parts.name = std::move(part.value);
      part = Following(part, block);
    }
    parts.index = GetIntegerEntry(buffer_, in_, part, "Index");
    if (part.more) {
      part = Next(block, true);
      parts.type = GetStringEntry(buffer_, in_, part, "Type");
      RequireClosed(part);
    }
    return parts;
  }

  Statement Next(std::string_view block, bool continued = false) {
    return ReadStatement(buffer_, in_, block, continued);
  }

  // The part after `previous` in its bracket, or nothing when the bracket
  // closed with it (the entry readers then name what they expected).
  Statement Following(const Statement& previous, std::string_view block) {
    return previous.more ? Next(block, true) : Statement{};
  }

  // A statement that stands alone in its bracket.
  Statement Plain(std::string_view block) {
    Statement statement = Next(block);
    RequireClosed(statement);
    return statement;
  }

  void RequireClosed(const Statement& statement) {
    if (statement.more) FileTools::Fail(in_, "Too complicated statement");
  }

  // Returns the block name as the file spelled it, which child reads pass on as their parent.
  std::string OpenBlock(std::string_view parent, std::string_view name) {
    const Statement statement = Next(parent);
    std::string opened = ExpectBlockStart(buffer_, in_, statement, name);
    RequireClosed(statement);
    return opened;
  }

  void CloseBlock(std::string_view block) { ExpectBlockEnd(buffer_, in_, Next(block)); }

  [[noreturn]] void RefuseData(const std::string& message) {
    Refuse(message.c_str(), kBadFileData, kLoadWhere);
  }

  // A count of slots the file announces: within the limit, and no more than
  // the rest of the stream can describe.
  void CheckCount(long count, long limit, std::size_t shortest, std::string_view key,
                  std::string_view unit) {
    // With maxMFPerSet 1048576 and 180 bytes left, NumberOfMF=11 passes the limit but is refused
    // here, since 180/18 is 10.
    if (count > limit) {
      RefuseData(std::string(key) + " exceeds the reader's limit of " + std::to_string(limit) +
                 std::string(unit));
    }
    const long remaining = RemainingBytes();
    // When the stream cannot seek, remaining is -1 and only the configured limit applies.
    if (remaining >= 0 && count > remaining / static_cast<long>(shortest)) {
      RefuseData(std::string(key) + " exceeds what the rest of the file can hold");
    }
  }

  // Bytes between the position and the end of the stream; -1 when the
  // stream cannot tell (a pipe).
  long RemainingBytes() {
    std::streambuf* buf = in_.rdbuf();
    if (buf == nullptr) return -1;
    const std::streampos here = buf->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here == std::streampos(-1)) return -1;
    const std::streampos end = buf->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    // The position is restored before the end result is examined, so the reader continues from
    // where it stood even when the end could not be found.
    buf->pubseekpos(here, std::ios_base::in);
    if (end == std::streampos(-1)) return -1;
    return static_cast<long>(end - here);
  }

  std::istream& in_;
  ScratchBuffer buffer_;
  long maxSets_;
  long maxMFPerSet_;
};

}  // namespace

// Validation comes first, so a refused list leaves the stream untouched. Flushing before the fail
// test also catches errors that are only raised when buffered output is written.
void TFuzzyMFFiler::SaveMFList(std::ostream& out, const TMFSetList& list) const {
  CheckWritable(list);
  MFListWriter(out).List(list);
  out.flush();
  if (out.fail()) FileTools::Fail(nullptr, "Error on File Write");
}

// A function-try-block, so any exception from the reader, including TException, leaves through
// RethrowWithLine.
void TFuzzyMFFiler::LoadMFList(std::istream& in, std::unique_ptr<TMFSetList>& list) const try {
  MFListReader(in, limits_).List(list);
} catch (...) {
  FileTools::RethrowWithLine(in);
}

}  // namespace mirk
