/*
 * Tests that readable labels name each input's and output's membership functions by the rank of
 * their centres, not by node order. Names a person chose are kept, names with blanks come back as
 * tokens, and labels of another shape are refused. Categorical inputs must keep their codes and
 * names through a file round trip and training. DecodedLabels must turn tokens back into the text
 * a user reads. Each test starts from Network(), whose first output has its centres out of order.
 */
#include "Mirk/RuleExtraction/ReadableLabels.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DataObject/Data.h"
#include "FileHandler/NameCodec.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "FileHandler/ParseTools.h"
#include "Mirk/RuleExtraction/DefaultLabels.h"
#include "Mirk/TMirk.h"
#include "Training/MirkTraining.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

// Gathers every condition name over all inputs in node order, so a whole label set compares as one
// vector; Actions below does the same for actions.
std::vector<std::string> Conditions(const TMirkLabel& labels) {
  std::vector<std::string> names;
  for (int c = 0; c < labels.GetNumConditions(); ++c) names.emplace_back(labels.GetConditionName(c));
  return names;
}

std::vector<std::string> Actions(const TMirkLabel& labels) {
  std::vector<std::string> names;
  for (int a = 0; a < labels.GetNumActions(); ++a) names.emplace_back(labels.GetActionName(a));
  return names;
}

// Inputs of 3 and 2 functions, outputs of 3 and 2; the first output's
// centres out of order, as training may leave them.
TMirk Network() {
  const int inputMF[] = {3, 2};
  const int outputMF[] = {3, 2};
  // Two inputs, two rules and two outputs, with the function counts above, giving five condition
  // and five action nodes.
  TMirk net(2, inputMF, 2, outputMF, 2);
  net.InitWeights(-1, 1);
  const double centres[] = {0.9, 0.1, 0.5, 1.0, 0.0};
  // Layer 4 holds the action centres. The first output's 0.9, 0.1, 0.5 rank as high, low, medium,
  // and the second output's 1.0, 0.0 rank as high, low.
  net.SetWeightLayer(4, centres);
  return net;
}

TEST(ReadableLabels, SchemesNameFunctionsFromTheLowestCentre) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"level 1"},
      {"low", "high"},
      {"low", "medium", "high"},
      {"very low", "low", "high", "very high"},
      {"very low", "low", "medium", "high", "very high"},
      {"very low", "low", "medium low", "medium high", "high", "very high"},
      {"very low", "low", "medium low", "medium", "medium high", "high", "very high"},
      {"level 1", "level 2", "level 3", "level 4", "level 5", "level 6", "level 7", "level 8"},
  };
  // The case index is the function count. Zero gives no names, one a numbered level, two to seven
  // a word scale, and eight falls back to numbered levels.
  for (std::size_t count = 0; count < cases.size(); ++count)
    EXPECT_EQ(ReadableMFNames(static_cast<int>(count)), cases[count]) << count;
  EXPECT_EQ(ClassMFNames(2), (std::vector<std::string>{"no", "yes"}));
  EXPECT_EQ(ClassMFNames(3), ReadableMFNames(3));
}

TEST(ReadableLabels, MachineNamesFollowTheCentresAndPeoplesNamesStay) {
  const TMirk net = Network();
  const std::unique_ptr<TMirkLabel> plain = ReadableLabels(net);
  EXPECT_EQ(plain->GetInputName(1), std::string("InputB"));
  EXPECT_EQ(Conditions(*plain), (std::vector<std::string>{"low", "medium", "high", "low", "high"}));
  EXPECT_EQ(Actions(*plain), (std::vector<std::string>{"high", "low", "medium", "high", "low"}));

  // Readable names left in place order after the centres moved are
  // renamed; letters too; names a person chose are kept; a class output
  // says no and yes.
  std::unique_ptr<TMirkLabel> given = GenerateLabels(net);
  given->SetInputName(0, "temperature");
  given->SetConditionName(0, "cold");
  given->SetConditionName(1, "mild");
  given->SetConditionName(2, "hot");
  given->SetOutputName(0, "fan%20speed");
  given->SetActionName(0, "low");
  given->SetActionName(1, "medium");
  given->SetActionName(2, "high");
  given->SetOutputName(1, ClassOutputName("rain", "yes"));
  // The conditions set by hand stay. The actions low, medium, high were set in node order over
  // centres 0.9, 0.1, 0.5, so they are renamed by rank to high, low, medium. The class output's
  // centres 1.0 and 0.0 read yes and no.
  const std::unique_ptr<TMirkLabel> named = ReadableLabels(net, given.get());
  EXPECT_EQ(named->GetInputName(0), std::string("temperature"));
  EXPECT_EQ(named->GetOutputName(0), std::string("fan%20speed"));
  EXPECT_EQ(Conditions(*named), (std::vector<std::string>{"cold", "mild", "hot", "low", "high"}));
  EXPECT_EQ(Actions(*named), (std::vector<std::string>{"high", "low", "medium", "yes", "no"}));

  // Five functions: names with blanks, as tokens.
  const int five[] = {5};
  TMirk wide(1, five, 1, five, 1);
  // Every centre is zero, so the tie leaves the names in node order, and their blanks come back
  // encoded as %20.
  wide.InitWeights(0, 0);
  EXPECT_EQ(Actions(*ReadableLabels(wide)),
            (std::vector<std::string>{"very%20low", "low", "medium", "high", "very%20high"}));

  const int other[] = {3, 3};
  // Labels for inputs of 3 and 3 functions do not fit the network's 3 and 2.
  const TMirkLabel misfit(2, other, 2, std::vector<int>{3, 2});
  EXPECT_TEXCEPTION(ReadableLabels(net, &misfit), "Labels do not fit the network", "Bad Parameter", "ReadableLabels");
}

// The categories of an input are frozen at their codes, so a file keeps
// them and training leaves them; their names, whatever they look like,
// are the categories'.
TEST(ReadableLabels, CategoricalInputsKeepTheirCodesAndTheirNames) {
  TMirk net = Network();
  EXPECT_FALSE(IsCategoricalInput(net, 0));
  const double codes[] = {0, 1, 2, 0, 1};
  // Layer 1 holds the condition centres, input 0's three first. Placing them exactly at the codes
  // 0, 1, 2 is not enough to make the input categorical.
  net.SetWeightLayer(1, codes);
  EXPECT_FALSE(IsCategoricalInput(net, 0));  // at the codes, but trainable
  net.SetWeightLayer(1, std::vector<double>{0.2, 0.4, 0.6, 0, 1});
  // Moves input 0's centres from 0.2, 0.4, 0.6 back to 0, 1, 2 and leaves input 1's 0 and 1 alone.
  MakeCategoricalInput(net, 0);
  EXPECT_EQ(net.GetWeightLayer(1), (std::vector<double>{0, 1, 2, 0, 1}));
  EXPECT_TRUE(IsCategoricalInput(net, 0));
  EXPECT_FALSE(IsCategoricalInput(net, 1));

  ScratchBuffer buffer;
  std::stringstream file;
  WriteNetwork(buffer, file, net);
  std::unique_ptr<TBasicNetwork> read = ReadNetwork(buffer, file);
  auto& back = dynamic_cast<TMirk&>(*read);
  EXPECT_TRUE(IsCategoricalInput(back, 0));

  Data data(6, 2, 2, false);
  for (int r = 0; r < 6; ++r) {
    const double in[] = {static_cast<double>(r % 3), r / 5.0};
    const double out[] = {r % 3 == 1 ? 0.9 : 0.1, r / 5.0};
    data.AppendRow(in, out);
  }
  TTrainOptions options;
  options.epochs = 20;
  // End centres may move, yet input 0's middle centre must still be exactly 1.0 after 20 epochs.
  options.pinEndCentres = false;
  TrainMirk(back, data, nullptr, options);
  EXPECT_EQ(back.GetWeightLayer(1)[1], 1.0);
  EXPECT_TRUE(IsCategoricalInput(back, 0));

  std::unique_ptr<TMirkLabel> given = GenerateLabels(back);
  // These names would be out of rank as readable names, but on a categorical input they stay in
  // node order.
  for (int c = 0; c < 3; ++c) given->SetConditionName(c, std::vector<std::string>{"high", "low", "medium"}[c]);
  EXPECT_EQ(Conditions(*ReadableLabels(back, given.get())),
            (std::vector<std::string>{"high", "low", "medium", "low", "high"}));
  EXPECT_TEXCEPTION(IsCategoricalInput(back, 2), "Input number out of bounds", "Bad Parameter", "IsCategoricalInput");
}

TEST(ReadableLabels, DecodedLabelsAreWhatAUserReads) {
  const TMirk net = Network();
  std::unique_ptr<TMirkLabel> tokens = ReadableLabels(net);
  tokens->SetInputName(0, EncodeName("sepal length (cm)"));
  tokens->SetOutputName(1, ClassOutputName("species", "Iris setosa"));
  const std::unique_ptr<TMirkLabel> shown = DecodedLabels(*tokens);
  EXPECT_EQ(shown->GetInputName(0), std::string("sepal length (cm)"));
  EXPECT_EQ(shown->GetOutputName(1), std::string("species=Iris setosa"));
  EXPECT_EQ(shown->GetActionName(0), std::string("high"));
  const TMirkLabel unset(1, std::vector<int>{2}, 0, {});
  // A name never set decodes to null, not to an empty string.
  EXPECT_EQ(DecodedLabels(unset)->GetInputName(0), nullptr);
}

}  // namespace
}  // namespace mirk
