/*
 * Reads and writes the membership-count sections of network files. The stream overload of
 * ReadMembership sets up a memory budget and rethrows any failure with the stream's line. The
 * budget overload then parses each [Input=i MF=n] or [Output=k MF=n] pair into a per-neuron count
 * vector. It checks that indices 0 to the highest are all present and installs the counts in a
 * condition or defuzzifying layer. Writing goes through WriteSection, which emits one bracketed
 * line per entry of the layer's count list.
 */
#include "FileHandler/SaveMirk.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Common/Check.h"
#include "Common/Exceptions.h"
#include "Common/Raise.h"
#include "FileHandler/ParseTools.h"
#include "FileHandler/ReaderBudget.h"
#include "Mirk/TConditionLayer.h"
#include "Mirk/TMirkOutputLayer.h"

namespace mirk {

using FileTools::Fail;

namespace {

// Index i is written for counts[i], so the written indices always run 0 to size-1 without gaps,
// which the reader demands.
void WriteSection(std::ostream& out, std::string_view block, std::string_view key,
                  std::span<const int> counts) {
  ScratchBuffer buffer;
  WriteBlockStart(buffer, out, block, true);
  for (size_t i = 0; i < counts.size(); ++i) {
    WriteOpenBracket(buffer, out, true);
    WriteIntegerEntry(buffer, out, key, static_cast<long>(i), false);
    WriteIntegerEntry(buffer, out, "MF", counts[i], false);
    WriteCloseBracket(buffer, out, true, true);
  }
  WriteBlockEnd(buffer, out, block);
}

}  // namespace

void ReadMembership(std::istream& in, TBasicLayer& layer, std::string_view blockName,
                    const ReaderLimits& limits) try {
  // A fresh budget per call, so the action count of an OutputMF section is charged against
  // limits.memoryBudget alone.
  TReaderBudget budget(in, limits.memoryBudget);
  ReadMembership(in, layer, blockName, budget);
} catch (...) {
  FileTools::RethrowWithLine(in);
}

void ReadMembership(std::istream& in, TBasicLayer& layer, std::string_view blockName, TReaderBudget& budget) {
  const bool inputs = strcasecmp(blockName, "InputMF") == 0;
  MIRK_CHECK(inputs || strcasecmp(blockName, "OutputMF") == 0);
  // Only the cast that matches the block name is tried; the other pointer stays null, and the
  // check below refuses a layer of the wrong class.
  auto* conditions = inputs ? dynamic_cast<TConditionLayer*>(&layer) : nullptr;
  auto* defuzzify = inputs ? nullptr : dynamic_cast<TMirkOutputLayer*>(&layer);
  MIRK_CHECK(conditions != nullptr || defuzzify != nullptr);
  const std::string_view key = inputs ? "Input" : "Output";
  const std::string variable = inputs ? "input " : "output ";

  // One slot per neuron: an input owns at least two conditions, and an
  // output is one neuron. 0 marks a count not given.
  ScratchBuffer buffer;
  std::vector<int> counts(static_cast<size_t>(layer.GetNumNeurons()), 0);
  long highest = -1;
  long long sum = 0;
  Statement st;
  // Each entry is one bracket holding Index then MF, so the index part must report more; any other
  // statement ends the loop and must then be the block end.
  for (ReadStatement(buffer, in, blockName, false, st); st.kind == StAssign && st.more;
       ReadStatement(buffer, in, blockName, false, st)) {
    if (strcasecmp(st.name, key) != 0) Fail(in, "invalid tag in membership1");
    const long index = ParseInteger(buffer, in, st.value);
    if (index < 0 || index >= static_cast<long>(counts.size())) {
      Fail(in, "Membership index out of range for the layer");
    }
    ReadStatement(buffer, in, blockName, true, st);
    if (st.kind != StAssign || strcasecmp(st.name, "MF") != 0 || st.more) {
      Fail(in, "invalid tag in membership2");
    }
    const long count = ParseInteger(buffer, in, st.value);
    const std::string which = variable + std::to_string(index);
    if (count < 2) Fail(in, "Membership count of " + which + " below 2");
    if (count > INT_MAX) Fail(in, "Membership count of " + which + " out of range");
    int& slot = counts[static_cast<size_t>(index)];
    // Works because 0 means not given, and a stored count is always at least 2.
    if (slot != 0) Fail(in, "Membership count of " + which + " given twice");
    slot = static_cast<int>(count);
    sum += count;
    highest = std::max(highest, index);
  }
  ExpectBlockEnd(buffer, in, st);

  // For inputs the variable count is highest+1. For example, entries 0 with MF=3 and 1 with MF=2
  // give given=2 and sum=5, which must equal the condition layer's 5 neurons. For outputs every
  // neuron slot must be filled.
  const size_t given = inputs ? static_cast<size_t>(highest + 1) : counts.size();
  for (size_t i = 0; i < given; ++i) {
    if (counts[i] == 0) Fail(in, "Membership count of " + variable + std::to_string(i) + " missing");
  }
  const std::span<const int> installed(counts.data(), given);
  try {
    if (inputs) {
      if (sum != conditions->GetNumNeurons()) {
        Fail(in, "Membership counts do not add up to the condition layer's neurons");
      }
      conditions->SetInputMF(static_cast<int>(given), installed);
    } else {
      if (sum > INT_MAX) Fail(in, "Membership counts of the outputs add up to more than INT_MAX actions");
      // The sum becomes the action count, so it is charged to the budget as that many ints before
      // the layer allocates.
      budget.Take(sum, sizeof(int));
      defuzzify->SetOutputMF(static_cast<int>(sum), installed);
    }
  } catch (const TException& e) {
    // Turns a layer's refusal into a stream failure so the message carries the line.
    Fail(in, e.GetMessage() != nullptr ? e.GetMessage() : "Membership counts refused by the layer");
  }
}

void WriteInputMF(std::ostream& out, const TConditionLayer& layer) {
  WriteSection(out, "InputMF", "Input", layer.GetInputMF());
}

void WriteOutputMF(std::ostream& out, const TMirkOutputLayer& layer) {
  WriteSection(out, "OutputMF", "Output", layer.GetOutputMF());
}

}  // namespace mirk
