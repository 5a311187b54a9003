/*
 * Writes a label set as a nested block of the structured text and reads it back into a new
 * TMirkLabel. The writer puts out the structure part first: the input and output counts, each with
 * a block of per-item membership-function counts. It then writes one name block per entry of
 * kNameLists, and the reader walks the same sequence, so that table fixes the order of the name
 * blocks on both sides. Reading goes through LabelReader, which owns one scratch buffer for the
 * whole parse and collects a block's lines before checking their numbers, so those lines may come
 * in any order.
 */
#include "FileHandler/LabelFile.h"

#include <climits>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/Raise.h"
#include "FileHandler/ParseTools.h"

namespace mirk {

namespace {

// One of the four name lists of a label set, in file order.
struct NameList {
  const char* block;
  const char* key;
  // Member pointers into TMirkLabel, so that one writer loop and one reader loop serve all four
  // kinds of name.
  int (TMirkLabel::*count)() const noexcept;
  const char* (TMirkLabel::*get)(int) const;
  void (TMirkLabel::*set)(int, std::string_view);
  // The message WriteLabels refuses with when a name of this kind is null.
  const char* unset;
};

// The order here is the order of the name blocks in the file, for both WriteLabels and ReadLabels.
constexpr NameList kNameLists[] = {
    {"InputLabels", "Input", &TMirkLabel::GetNumInputs, &TMirkLabel::GetInputName,
     &TMirkLabel::SetInputName, "Input name not set"},
    {"InputMFLabels", "Condition", &TMirkLabel::GetNumConditions, &TMirkLabel::GetConditionName,
     &TMirkLabel::SetConditionName, "Condition name not set"},
    {"OutputLabels", "Output", &TMirkLabel::GetNumOutputs, &TMirkLabel::GetOutputName,
     &TMirkLabel::SetOutputName, "Output name not set"},
    {"OutputMFLabels", "Action", &TMirkLabel::GetNumActions, &TMirkLabel::GetActionName,
     &TMirkLabel::SetActionName, "Action name not set"},
};

// ---- Writing ----------------------------------------------------------------

void WriteLabelLine(ScratchBuffer& buffer, std::ostream& out, std::string_view key, long number,
                    std::string_view label) {
  WriteOpenBracket(buffer, out, true);
  WriteIntegerEntry(buffer, out, key, number, false);
  WriteStringEntry(buffer, out, "Label", label, false);
  WriteCloseBracket(buffer, out, true, true);
}

void WriteCounts(ScratchBuffer& buffer, std::ostream& out, std::string_view countKey,
                 std::string_view block, std::string_view key, std::span<const int> counts) {
  // The count entry precedes the block, so the reader knows how many lines to read; each line then
  // pairs an index with its membership-function count.
  WriteIntegerEntry(buffer, out, countKey, static_cast<long>(counts.size()), true);
  WriteBlockStart(buffer, out, block, true);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    WriteOpenBracket(buffer, out, true);
    WriteIntegerEntry(buffer, out, key, static_cast<long>(i), false);
    WriteIntegerEntry(buffer, out, "MF", counts[i], false);
    WriteCloseBracket(buffer, out, true, true);
  }
  WriteBlockEnd(buffer, out, block);
  WriteNewLine(buffer, out);
}

void WriteNames(ScratchBuffer& buffer, std::ostream& out, const NameList& list,
                const TMirkLabel& labels) {
  WriteBlockStart(buffer, out, list.block, true);
  const int n = (labels.*list.count)();
  // Lines are written numbered 0 to n - 1 in index order, though the reader takes them in any
  // order.
  for (int i = 0; i < n; ++i) WriteLabelLine(buffer, out, list.key, i, (labels.*list.get)(i));
  WriteBlockEnd(buffer, out, list.block);
  WriteNewLine(buffer, out);
}

// ---- Reading ----------------------------------------------------------------

class LabelReader {
 public:
  explicit LabelReader(std::istream& in) : in_(in) {}

  Statement Next(std::string_view block, bool continued = false) {
    return ReadStatement(buffer_, in_, block, continued);
  }

  std::string OpenBlock(std::string_view parent, std::string_view name) {
    return ExpectBlockStart(buffer_, in_, Next(parent), name);
  }

  void CloseBlock(std::string_view block) { ExpectBlockEnd(buffer_, in_, Next(block)); }

  long Integer(const Statement& statement, std::string_view key) {
    return GetIntegerEntry(buffer_, in_, statement, key);
  }

  [[noreturn]] void Fail(std::string message) { FileTools::Fail(in_, std::move(message)); }

  // A line "[key=number key2=value]": its number and its second part, which
  // must close the bracket.
  std::pair<long, Statement> ReadLine(std::string_view block, std::string_view key) {
    const Statement first = Next(block);
    const long number = Integer(first, key);
    // Only a line that continues past its number has a second part; otherwise the second part is
    // an empty Statement.
    return {number, first.more ? Next(block, true) : Statement{}};
  }

  void RequireClosed(const Statement& second) {
    // A second part that still continues means a third entry on the line, which neither line form
    // has.
    if (second.more) Fail("Too complicated statement");
  }

  // "[countKey = n]" and the block of n lines "[key=i MF=m]": the counts by
  // number. Every number from 0 to n - 1 must appear once.
  std::vector<int> ReadCounts(std::string_view info, std::string_view countKey,
                              std::string_view blockName, std::string_view key) {
    const long declared = Integer(Next(info), countKey);
    // The range is checked before the count sizes anything, and the numbers below must fit an int.
    if (declared < 0 || declared > INT_MAX) Fail(std::string(countKey) + " out of range");
    const std::string block = OpenBlock(info, blockName);
    // Collected as read, so memory follows the lines present, not the count.
    std::vector<std::pair<long, long>> lines;
    // Exactly `declared` lines are read before the block's end tag is required.
    for (long n = 0; n < declared; ++n) {
      const auto [number, second] = ReadLine(block, key);
      const long count = Integer(second, "MF");
      RequireClosed(second);
      lines.emplace_back(number, count);
    }
    CloseBlock(block);

    // -1 marks an unfilled slot. Since `declared` lines were read and each must land on its own
    // slot in range, no -1 is left on return. Example: declared 3 with lines (2,4), (0,3), (1,5)
    // gives {3, 5, 4}.
    std::vector<int> counts(static_cast<std::size_t>(declared), -1);
    for (const auto& [number, count] : lines) {
      if (number < 0 || number >= declared) {
        Fail(std::string(key) + " number out of range in " + std::string(blockName));
      }
      if (count < 0 || count > INT_MAX) Fail("MF count out of range");
      int& slot = counts[static_cast<std::size_t>(number)];
      if (slot >= 0) Fail(std::string(key) + " number repeated in " + std::string(blockName));
      slot = static_cast<int>(count);
    }
    return counts;
  }

  // One name list: exactly as many lines as the label set has names of that
  // kind, each number once. The lines are read whole before any name is set.
  void ReadNames(std::string_view top, const NameList& list, TMirkLabel& labels) {
    const std::string block = OpenBlock(top, list.block);
    // The count comes from the set built from the structure part, so each name block must hold
    // exactly as many lines as that part declared.
    const int n = (labels.*list.count)();
    std::vector<std::pair<long, std::string>> lines;
    for (int i = 0; i < n; ++i) {
      auto [number, second] = ReadLine(block, list.key);
      std::string name = GetStringEntry(buffer_, in_, second, "Label");
      RequireClosed(second);
      lines.emplace_back(number, std::move(name));
    }
    CloseBlock(block);

    std::vector<bool> seen(lines.size());
    for (const auto& [number, name] : lines) {
      // A number beyond int is out of range all the same.
      const int index = number < INT_MIN || number > INT_MAX ? -1 : static_cast<int>(number);
      const bool inRange = index >= 0 && index < n;
      // A repeated number fails before its second name is set.
      if (inRange && seen[static_cast<std::size_t>(index)]) {
        Fail(std::string(list.key) + " number repeated in " + list.block);
      }
      (labels.*list.set)(index, name);
      seen[static_cast<std::size_t>(index)] = true;
    }
  }

 private:
  std::istream& in_;
  // One buffer serves every statement of the parse.
  ScratchBuffer buffer_;
};

// Summed in long long, which int counts added one by one cannot overflow, so the INT_MAX checks in
// ReadLabels see the true total.
long long Total(std::span<const int> counts) {
  long long total = 0;
  for (int count : counts) total += count;
  return total;
}

}  // namespace

void WriteLabels(std::ostream& out, const TMirkLabel& labels) {
  // Every name is checked before the first byte is written, so a refusal leaves the stream
  // untouched.
  for (const NameList& list : kNameLists) {
    const int n = (labels.*list.count)();
    for (int i = 0; i < n; ++i) {
      if ((labels.*list.get)(i) == nullptr) {
        Refuse(list.unset, "WriteLabels");
      }
    }
  }

  ScratchBuffer buffer;
  WriteBlockStart(buffer, out, "MirkLabels", true);
  WriteNewLine(buffer, out);
  WriteBlockStart(buffer, out, "StructureInfo", true);
  WriteNewLine(buffer, out);
  WriteCounts(buffer, out, "Inputs", "InputMF", "Input", labels.GetInputMF());
  WriteCounts(buffer, out, "Outputs", "OutputMF", "Output", labels.GetOutputMF());
  WriteBlockEnd(buffer, out, "StructureInfo");
  WriteNewLine(buffer, out);
  for (const NameList& list : kNameLists) WriteNames(buffer, out, list, labels);
  WriteBlockEnd(buffer, out, "MirkLabels");
  // Write failures stay in the stream's state for the caller to test.
  out.flush();
}

void ReadLabels(std::istream& in, std::unique_ptr<TMirkLabel>& labels) try {
  LabelReader reader(in);
  // With kNoBlock as parent, the top block must be the first statement at the stream's position.
  const std::string top = reader.OpenBlock(kNoBlock, "MirkLabels");
  const std::string info = reader.OpenBlock(top, "StructureInfo");
  const std::vector<int> inputMF = reader.ReadCounts(info, "Inputs", "InputMF", "Input");
  const std::vector<int> outputMF = reader.ReadCounts(info, "Outputs", "OutputMF", "Output");
  reader.CloseBlock(info);
  // Refused before the set is built, since the total of conditions or actions would not fit an
  // int.
  if (Total(inputMF) > INT_MAX) reader.Fail("Too many conditions");
  if (Total(outputMF) > INT_MAX) reader.Fail("Too many actions");

  // Stored before the names are read, so a later failure leaves a partly named set in `labels`.
  labels = std::make_unique<TMirkLabel>(static_cast<int>(inputMF.size()), inputMF,
                                        static_cast<int>(outputMF.size()), outputMF);
  for (const NameList& list : kNameLists) reader.ReadNames(top, list, *labels);
  reader.CloseBlock(top);
} catch (...) {
  // Every exception leaves through FileTools::RethrowWithLine with the stream, which ties format
  // errors to the line the reader had reached.
  FileTools::RethrowWithLine(in);
}

}  // namespace mirk
