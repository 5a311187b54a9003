/*
 * Tests default naming for Mirk networks. IndexToLetters makes a five-character base-26 code, and
 * GenerateLabels uses it to name every input, condition, output and action of a TMirk. WriteLabels
 * must reproduce the reference label file. The NameOf functions fall back to these default names
 * for any entry a TMirkLabel leaves unset.
 */
#include "Mirk/RuleExtraction/DefaultLabels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileHandler/LabelFile.h"
#include "Mirk/TMirk.h"

namespace mirk {
namespace {

// The code is base 26 with A as the zero digit, right-aligned, with leading A digits shown as
// blanks. For example, 26 = 1*26 + 0 gives "   BA". Values wrap modulo 26^5 = 11881376, and
// negatives wrap from the top, so -1 gives ZZZZZ.
TEST(IndexToLetters, CodesAreFiveCharactersWithAAsZeroDigit) {
  const struct {
    long n;
    const char* code;
  } cases[] = {
      {0, "    A"},      {1, "    B"},         {25, "    Z"},      {26, "   BA"},
      {51, "   BZ"},     {52, "   CA"},        {675, "   ZZ"},     {676, "  BAA"},
      {17576, " BAAA"},  {456976, "BAAAA"},    {11881375, "ZZZZZ"}, {11881376, "    A"},
      {11881377, "    B"}, {-1, "ZZZZZ"},      {-26, "ZZZZA"},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexToLetters(c.n), c.code) << c.n;
}

TEST(IndexToLetters, OnlyLeadingAsBecomeBlanks) {
  // 26^4 + 1: the inner A digits stay letters.
  EXPECT_EQ(IndexToLetters(456977), "BAAAB");
  EXPECT_EQ(IndexToLetters(26 * 26 + 1), "  BAB");
}

// The getter is passed as a member-function pointer, so one helper can collect any of the four
// name lists.
std::vector<std::string> Names(const TMirkLabel& labels, int count,
                               const char* (TMirkLabel::*get)(int) const) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.emplace_back((labels.*get)(i));
  return names;
}

using Strings = std::vector<std::string>;

TEST(GenerateLabels, NamesEveryPartOfTheNetwork) {
  const std::vector<int> inputMF{3, 2};
  const std::vector<int> outputMF{3};
  const TMirk network(2, inputMF, 4, outputMF, 1);
  const auto labels = GenerateLabels(network);
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(Names(*labels, labels->GetNumInputs(), &TMirkLabel::GetInputName),
            (Strings{"InputA", "InputB"}));
  // Condition names restart at A for each input, and action names restart for each output.
  EXPECT_EQ(Names(*labels, labels->GetNumConditions(), &TMirkLabel::GetConditionName),
            (Strings{"A", "B", "C", "A", "B"}));
  EXPECT_EQ(Names(*labels, labels->GetNumOutputs(), &TMirkLabel::GetOutputName),
            (Strings{"OutputA"}));
  EXPECT_EQ(Names(*labels, labels->GetNumActions(), &TMirkLabel::GetActionName),
            (Strings{"A", "B", "C"}));

  // Written out, they are the reference label file.
  std::ostringstream out;
  WriteLabels(out, *labels);
  std::ostringstream expected;
  expected << std::ifstream(std::string(MIRK_TEST_DATA_DIR) + "/labels/default-3-2-3.labels").rdbuf();
  EXPECT_EQ(out.str(), expected.str());
}

TEST(GenerateLabels, CodesPastZGoOnAtBAWithoutBlanks) {
  // 27 inputs of 2 MFs; two outputs, the second with 27 MFs.
  const std::vector<int> inputMF(27, 2);
  const std::vector<int> outputMF{2, 27};
  const TMirk network(27, inputMF, 1, outputMF, 2);
  const auto labels = GenerateLabels(network);
  EXPECT_STREQ(labels->GetInputName(25), "InputZ");
  // In names the code loses its blanks, so index 26 becomes "BA".
  EXPECT_STREQ(labels->GetInputName(26), "InputBA");
  // Condition 53 is the last of 27 × 2 conditions, which is the second MF of input 26.
  EXPECT_STREQ(labels->GetConditionName(53), "B");
  EXPECT_STREQ(labels->GetOutputName(1), "OutputB");
  const Strings actions = Names(*labels, labels->GetNumActions(), &TMirkLabel::GetActionName);
  ASSERT_EQ(actions.size(), 29u);
  EXPECT_EQ(actions[1], "B");
  EXPECT_EQ(actions[2], "A");  // the second output starts again at A
  EXPECT_EQ(actions[27], "Z");
  EXPECT_EQ(actions[28], "BA");
}

TEST(GenerateLabels, NamesMissingFromASetAreTheDefaultOnes) {
  // Inputs of 3 and 2 MFs, outputs of 2 and 3; only a few names set.
  TMirkLabel labels(2, std::vector<int>{3, 2}, 2, std::vector<int>{2, 3});
  labels.SetInputName(0, "temperature");
  labels.SetConditionName(1, "mild");
  labels.SetActionName(4, "fast");
  EXPECT_EQ(NameOfInput(labels, 0), "temperature");
  EXPECT_EQ(NameOfInput(labels, 1), "InputB");
  EXPECT_EQ(NameOfCondition(labels, 1), "mild");
  // Condition and action indices run across all inputs or outputs. Input 0 owns conditions 0 to 2,
  // so condition 4 is input 1's second MF. The first output has 2 MFs, so action 3 is the second
  // output's B.
  EXPECT_EQ(NameOfCondition(labels, 4), "B");  // second MF of the second input
  EXPECT_EQ(NameOfOutput(labels, 1), "OutputB");
  EXPECT_EQ(NameOfAction(labels, 3), "B");
  EXPECT_EQ(NameOfAction(labels, 4), "fast");
}

}  // namespace
}  // namespace mirk
