/*
 * Checks the link between a CSV plan, whose inputs and targets are named numeric or categorical
 * variables, and a TMirk network's labels. PlanLabels turns a plan into labels naming the
 * network's inputs, conditions, outputs and actions. WriteLabels and ReadLabels carry those labels
 * through a label file, and PlanFromLabels rebuilds the plan from labels and network. Each class
 * of a categorical target takes its own output, so the plan's two targets fill the network's three
 * outputs.
 */
#include "FileHandler/CsvNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FileHandler/LabelFile.h"
#include "FileHandler/NameCodec.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// A numeric input with a name no token can hold, a categorical one, a
// numeric target and a class target whose classes read as numbers.
TCsvPlan Plan() {
  // The third argument of grade marks its classes as numbers, which numericCategories must report
  // after the round trip.
  return TCsvPlan({CsvVariable::Numeric("sepal length (cm)"), CsvVariable::Categorical("Farbe", {"blau", "grün", "rot"})},
                  {CsvVariable::Numeric("price"), CsvVariable::Categorical("grade", {"1", "2.5"}, true)});
}

TMirk Network(int colourMF) {
  const int inputMF[] = {3, colourMF};
  const int outputMF[] = {2, 2, 2};
  // Conditions 0 to 2 belong to input 0 and those from 3 on to the colours, and each output has
  // two actions, as the names checked below show.
  TMirk net(2, inputMF, 4, outputMF, 3);
  net.InitWeights(-1, 1);
  return net;
}

TEST(CsvNames, TheLabelFileGivesThePlanBack) {
  TMirk net = Network(3);
  MakeCategoricalInput(net, 1);
  const TCsvPlan plan = Plan();
  const std::unique_ptr<TMirkLabel> labels = PlanLabels(plan, net);
  // Names are escaped for the label file: the space becomes %20, the non-ASCII bytes of grün are
  // escaped too, and a class output names both its column and its class.
  EXPECT_EQ(labels->GetInputName(0), std::string("sepal%20length%20(cm)"));
  EXPECT_EQ(labels->GetConditionName(3), std::string("blau"));
  EXPECT_EQ(labels->GetConditionName(4), std::string("gr%C3%BCn"));
  EXPECT_EQ(labels->GetOutputName(0), std::string("price"));
  EXPECT_EQ(labels->GetOutputName(2), std::string("grade%3d2.5"));
  EXPECT_EQ(labels->GetActionName(0), std::string("low"));
  EXPECT_EQ(labels->GetActionName(3), std::string("yes"));

  std::stringstream file;
  WriteLabels(file, *labels);
  std::unique_ptr<TMirkLabel> read;
  ReadLabels(file, read);
  const TCsvPlan back = PlanFromLabels(*read, net);
  ASSERT_EQ(back.NumInputs(), 2);
  EXPECT_EQ(back.Inputs()[0].name, "sepal length (cm)");
  EXPECT_EQ(back.Inputs()[0].kind, CsvKind::Numeric);
  EXPECT_EQ(back.Inputs()[1].name, "Farbe");
  EXPECT_EQ(back.Inputs()[1].categories, (std::vector<std::string>{"blau", "grün", "rot"}));
  EXPECT_FALSE(back.Inputs()[1].numericCategories);
  ASSERT_EQ(back.Targets().size(), 2u);
  EXPECT_EQ(back.Targets()[0].name, "price");
  EXPECT_EQ(back.Targets()[0].kind, CsvKind::Numeric);
  EXPECT_EQ(back.Targets()[1].name, "grade");
  EXPECT_EQ(back.Targets()[1].categories, (std::vector<std::string>{"1", "2.5"}));
  EXPECT_TRUE(back.Targets()[1].numericCategories);
  // Output 0 is price and outputs 1 and 2 are the two classes of grade, so target 1 starts at
  // output 1.
  EXPECT_EQ(back.FirstOutput(1), 1);
}

// Outputs of two class columns side by side stay two targets, and a
// hand-written label file's outputs are numeric targets.
TEST(CsvNames, ClassColumnsAreFoundByTheirMark) {
  const TMirk net = Network(2);
  std::unique_ptr<TMirkLabel> labels = ReadableLabels(net);
  // Outputs marked with the same column and placed next to each other form one target, so a gets
  // one class and b two.
  labels->SetOutputName(0, ClassOutputName("a", "x"));
  labels->SetOutputName(1, ClassOutputName("b", "x"));
  labels->SetOutputName(2, ClassOutputName("b", "y"));
  TCsvPlan plan = PlanFromLabels(*labels, net);
  ASSERT_EQ(plan.Targets().size(), 2u);
  EXPECT_EQ(plan.Targets()[0].categories, std::vector<std::string>{"x"});
  EXPECT_EQ(plan.Targets()[1].categories, (std::vector<std::string>{"x", "y"}));
  // These labels give no categories, so input 1 reads back as numeric.
  EXPECT_EQ(plan.Inputs()[1].kind, CsvKind::Numeric);

  labels->SetOutputName(0, "Setosa");
  labels->SetOutputName(2, "Setosa");
  // Plain names make numeric targets, so two outputs named Setosa make one column a target twice.
  EXPECT_TEXCEPTION(PlanFromLabels(*labels, net), "Column \"Setosa\" is a target twice", "Bad Parameter", "TCsvPlan");
}

TEST(CsvNames, APlanMustFitTheNetwork) {
  const TMirk twoColours = Network(2);
  // The plan has three colours, but input 1 of this network has two conditions.
  EXPECT_TEXCEPTION(PlanLabels(Plan(), twoColours), "The network does not fit the plan", "Bad Parameter", "PlanLabels");
  const TCsvPlan oneTarget({CsvVariable::Numeric("x"), CsvVariable::Numeric("y")}, {CsvVariable::Numeric("z")});
  // The network has three outputs, but this plan's single numeric target accounts for only one.
  EXPECT_TEXCEPTION(PlanLabels(oneTarget, twoColours), "The network does not fit the plan", "Bad Parameter",
                    "PlanLabels");
}

}  // namespace
}  // namespace mirk
