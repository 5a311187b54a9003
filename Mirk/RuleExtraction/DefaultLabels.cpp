/*
 * Builds default names from base-26 letter codes. IndexToLetters gives a padded five-character
 * code and Letters trims it. PositionIn turns a global condition or action index into its place
 * within one variable's block, so each variable's terms restart at A. The NameOf functions fall
 * back to these only where the label set has no name.
 */
#include "Mirk/RuleExtraction/DefaultLabels.h"

#include <span>
#include <vector>

#include "Mirk/TMirk.h"

namespace mirk {

namespace {

// The letter code without its padding blanks.
std::string Letters(long n) {
  std::string code = IndexToLetters(n);
  code.erase(0, code.find_first_not_of(' '));
  return code;
}

// The position of a membership function within its variable's block.
int PositionIn(std::span<const int> counts, int index) {
  // Subtracts each variable's count until the index falls inside a block. With counts {3, 2},
  // condition 4 passes the first block (4 - 3 = 1) and stops at position 1, which gives B.
  for (const int count : counts) {
    if (index < count) break;
    index -= count;
  }
  return index;
}

}  // namespace

std::string NameOfInput(const TMirkLabel& labels, int input) {
  const char* name = labels.GetInputName(input);
  return name != nullptr ? name : "Input" + Letters(input);
}

std::string NameOfCondition(const TMirkLabel& labels, int condition) {
  const char* name = labels.GetConditionName(condition);
  return name != nullptr ? name : Letters(PositionIn(labels.GetInputMF(), condition));
}

std::string NameOfOutput(const TMirkLabel& labels, int output) {
  const char* name = labels.GetOutputName(output);
  return name != nullptr ? name : "Output" + Letters(output);
}

std::string NameOfAction(const TMirkLabel& labels, int action) {
  const char* name = labels.GetActionName(action);
  return name != nullptr ? name : Letters(PositionIn(labels.GetOutputMF(), action));
}

std::string IndexToLetters(long n) {
  constexpr int kDigits = 5;
  constexpr long kWrap = 26L * 26 * 26 * 26 * 26;
  // The remainder is shifted into 0 to 26^5 - 1. For n = -1, r becomes 26^5 - 1, so every digit is
  // 25 and the code is ZZZZZ.
  long r = n % kWrap;
  if (r < 0) r += kWrap;
  std::string code(kDigits, 'A');
  // Fills digits from right to left. For 26 the last digit is 26 % 26 = 0 (A) and the one before
  // it 1 (B), giving BA.
  for (int i = kDigits - 1; i >= 0; --i, r /= 26) code[i] = static_cast<char>('A' + r % 26);
  // Leading zero digits become blanks; the last character always stays.
  for (int i = 0; i < kDigits - 1 && code[i] == 'A'; ++i) code[i] = ' ';
  return code;
}

std::unique_ptr<TMirkLabel> GenerateLabels(const TMirk& network) {
  int numInputs = 0;
  int numConditions = 0;
  int numRules = 0;
  int numActions = 0;
  int numOutputs = 0;
  std::vector<int> inputMF;
  std::vector<int> outputMF;
  network.GetStructure(numInputs, numConditions, inputMF, numRules, numActions, outputMF,
                       numOutputs);
  auto labels = std::make_unique<TMirkLabel>(numInputs, inputMF, numOutputs, outputMF);

  int condition = 0;
  for (int i = 0; i < numInputs; ++i) {
    labels->SetInputName(i, "Input" + Letters(i));
    // condition counts on across all inputs while j restarts for each input, which matches the
    // mapping in PositionIn.
    for (int j = 0; j < inputMF[i]; ++j) labels->SetConditionName(condition++, Letters(j));
  }
  int action = 0;
  for (int k = 0; k < numOutputs; ++k) {
    labels->SetOutputName(k, "Output" + Letters(k));
    for (int j = 0; j < outputMF[k]; ++j) labels->SetActionName(action++, Letters(j));
  }
  return labels;
}

}  // namespace mirk
