/*
 * Tests the plain layer, the input layer and the gain layer: their neurons, their activation
 * functions and how layers propagate. A layer tracks a common activation function, which is
 * cleared when a neuron's own function, set through SetActivationFunction, differs from the
 * others, and restored when they agree again. Inserting or removing neurons renumbers them and
 * keeps their layer and output pointers. Clones get zero outputs and their own neurons. Input-type
 * layers copy inputs unchanged at the input position; elsewhere they warn on every pass, and so
 * does a plain layer placed at the input position.
 */
#include "NeuralNets/TSimpleLayer.h"

#include <gtest/gtest.h>

#include <vector>

#include "NeuralNets/TBasicNetwork.h"
#include "NeuralNets/TGainLayer.h"
#include "NeuralNets/TSimpleInputLayer.h"
#include "support/TestNetworks.h"
#include "support/TestUtil.h"

namespace mirk {
namespace {

using test::MakeNetwork;

TEST(SimpleLayer, NewLayerSharesTheErrorFunctionAndKeepsItAsCommon) {
  TBasicNetwork net(3);
  TSimpleLayer layer(&net, 2, 3);
  EXPECT_EQ(layer.GetNumNeurons(), 3);
  EXPECT_EQ(layer.GetOutputs().size(), 3u);
  for (double v : layer.GetOutputs()) EXPECT_EQ(v, 0.0);
  EXPECT_STREQ(layer.GetLayerNType(), "Simple");
  EXPECT_EQ(layer.GetLayerCode(), 1);
  for (int i = 0; i < 3; ++i) {
    const TBasicNeuron& n = *layer.GetNeuron(i);
    // Each neuron points back to its layer and to its own slot in the layer's output vector.
    EXPECT_EQ(n.layer, &layer);
    EXPECT_EQ(n.output, &layer.GetOutputs()[i]);
    EXPECT_EQ(n.index, i);
    EXPECT_EQ(n.layerNum, 2);
  }

  // A new layer starts every neuron on ActError, which is therefore the common function.
  EXPECT_EQ(layer.GetActivationFunction(), ActError);
  // Kept as the common function: a neuron's own function no longer counts.
  layer.GetNeuron(1)->actFunction = ActTanh;
  // Assigning the field directly skips the neuron's setter, so the layer's common function is not
  // updated.
  EXPECT_EQ(layer.GetActivationFunction(), ActError);
}

TEST(SimpleLayer, NeuronOwnFunctionClearsTheCommonOne) {
  TBasicNetwork net(3);
  TSimpleLayer layer(&net, 2, 3);
  layer.SetActivationFunction(ActLinear);
  EXPECT_EQ(layer.GetActivationFunction(), ActLinear);

  layer.GetNeuron(1)->SetActivationFunction(ActBias);
  // Once neurons differ there is no common function, and the layer reports nullptr.
  EXPECT_EQ(layer.GetActivationFunction(), nullptr);
  const std::vector<double> net_inputs = {-2.0, -3.0, 0.5};
  layer.Activate(net_inputs);
  EXPECT_EQ(layer.GetOutputs()[0], -2.0);
  // Neuron 1's ActBias gives 1.0 whatever its net input, here -3. The linear neurons pass -2 and
  // 0.5 through unchanged.
  EXPECT_EQ(layer.GetOutputs()[1], 1.0);
  EXPECT_EQ(layer.GetOutputs()[2], 0.5);

  // Equal again: the shared function becomes the common one.
  layer.GetNeuron(1)->SetActivationFunction(ActLinear);
  EXPECT_EQ(layer.GetActivationFunction(), ActLinear);
}

TEST(SimpleLayer, EmptyLayerReportsNull) {
  TBasicNetwork net(2);
  TSimpleLayer layer(&net, 0, 0);
  // An empty layer reports ActNull rather than nullptr.
  EXPECT_EQ(layer.GetActivationFunction(), ActNull);
}

TEST(SimpleLayer, InsertAndRemoveKeepNeuronsInPlace) {
  TBasicNetwork net(3);
  TSimpleLayer layer(&net, 2, 3);
  layer.GetNeuron(0)->SetActivationFunction(ActLinear);
  layer.GetNeuron(1)->SetActivationFunction(ActTanh);
  layer.GetNeuron(2)->SetActivationFunction(ActBias);

  TBasicNeuron* inserted = layer.InsertNeuron(1);
  // With no common function, the inserted neuron falls back to ActError.
  EXPECT_EQ(inserted->actFunction, ActError);  // no common function
  const ActFunction afterInsert[] = {ActLinear, ActError, ActTanh, ActBias};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(layer.GetNeuron(i)->actFunction, afterInsert[i]);
    // The inserted neuron pushes the later ones up, and every index is renumbered to match its
    // position.
    EXPECT_EQ(layer.GetNeuron(i)->index, i);
    EXPECT_EQ(layer.GetNeuron(i)->layer, &layer);
  }

  layer.RemoveNeuron(0);
  const ActFunction afterRemove[] = {ActError, ActTanh, ActBias};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layer.GetNeuron(i)->actFunction, afterRemove[i]);
}

TEST(SimpleLayer, InsertedNeuronTakesTheCommonFunction) {
  TBasicNetwork net(3);
  TSimpleLayer layer(&net, 2, 2);
  layer.SetActivationFunction(ActSigmoid);
  // Inserting at index 2, the end of the 2-neuron layer, still hands the new neuron the common
  // function.
  EXPECT_EQ(layer.InsertNeuron(2)->actFunction, ActSigmoid);
}

TEST(SimpleLayer, CloneHasZeroOutputsAndItsOwnNeurons) {
  TBasicNetwork source(3);
  TBasicNetwork owner(3);
  TSimpleLayer layer(&source, 2, 2);
  layer.GetNeuron(0)->SetActivationFunction(ActTanh);
  layer.GetNeuron(1)->SetActivationFunction(ActLinear);
  const int dims[] = {1, 2};
  layer.SetDimensions(dims);
  layer.GetOutputs()[0] = 5.0;

  const std::unique_ptr<TBasicLayer> copy = layer.Clone(&owner);
  EXPECT_STREQ(copy->GetLayerNType(), "Simple");
  EXPECT_EQ(copy->GetNetwork(), &owner);
  EXPECT_EQ(copy->GetLayerNum(), 2);
  // The source's 5.0 output is not carried over: the clone starts from zeros.
  EXPECT_EQ(copy->GetOutputs()[0], 0.0);
  // The neurons of the source hold ActTanh and ActLinear, so the clone has no common function
  // either.
  EXPECT_EQ(copy->GetActivationFunction(), nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(copy->GetNeuron(i)->actFunction, layer.GetNeuron(i)->actFunction);
    // The clone's neurons point to the clone's layer and outputs, not to the source's.
    EXPECT_EQ(copy->GetNeuron(i)->layer, copy.get());
    EXPECT_EQ(copy->GetNeuron(i)->output, &copy->GetOutputs()[i]);
  }
  std::vector<int> copied(2);
  ASSERT_EQ(copy->GetNumDimensions(), 2);
  copy->GetDimensions(copied);
  EXPECT_EQ(copied, (std::vector<int>{1, 2}));
}

TEST(SimpleLayer, DimensionsAreCopiedInAndOut) {
  TBasicNetwork net(2);
  TSimpleLayer layer(&net, 1, 4);
  EXPECT_EQ(layer.GetNumDimensions(), 0);
  std::vector<int> dims = {2, 2};
  layer.SetDimensions(dims);
  // Changing the caller's vector after SetDimensions has no effect, so the layer holds a copy.
  dims[0] = 9;
  std::vector<int> out(2);
  layer.GetDimensions(out);
  EXPECT_EQ(out, (std::vector<int>{2, 2}));
  // Setting an empty list clears the dimensions.
  layer.SetDimensions({});
  EXPECT_EQ(layer.GetNumDimensions(), 0);
}

TEST(SimpleInputLayer, OutputsAreTheInputsWhateverItsFunction) {
  auto net = MakeNetwork<TBasicNetwork>({0, 3, 1});
  TBasicLayer& input = *net->GetLayer(1);
  EXPECT_STREQ(input.GetLayerNType(), "Input");
  EXPECT_EQ(input.GetActivationFunction(), ActLinear);
  input.SetActivationFunction(ActSigmoid);
  const std::vector<double> inputs = {0.125, -4.0, 1e10};
  // Layer 1 is the input position here. Even with ActSigmoid set, the outputs equal the inputs
  // exactly, 1e10 included.
  input.Propagate(inputs);
  EXPECT_EQ(std::vector<double>(input.GetOutputs().begin(), input.GetOutputs().end()), inputs);
}

TEST(SimpleInputLayer, ElsewhereItWarnsAndOutputsZeros) {
  TBasicNetwork net(3);
  TSimpleInputLayer layer(&net, 2, 2);
  layer.GetOutputs()[0] = 3.0;
  const std::vector<double> inputs = {1.0, 2.0};
  test::CaptureStream err(std::cerr);
  layer.Propagate(inputs);
  layer.Propagate(inputs);
  EXPECT_EQ(err.Text(),
            "!Warning: changed input layer (TSimpleInputLayer)\n"
            "!Warning: changed input layer (TSimpleInputLayer)\n");
  // At layer 2 the input layer warns on each of the two passes and outputs zeros, replacing the
  // 3.0.
  EXPECT_EQ(layer.GetOutputs()[0], 0.0);
  EXPECT_EQ(layer.GetOutputs()[1], 0.0);
}

// A plain layer at the input position starts from the inputs, still adds the
// sets of lower layers and applies its functions, and warns on every pass.
TEST(SimpleLayer, AtTheInputPositionItWarnsAndStillPropagates) {
  // The same checks run with a TGainLayer at gain 1.0, and the same "TSimpleLayer" warning is
  // expected for it.
  for (bool gain : {false, true}) {
    TBasicNetwork net(3);
    net.SetLayer(0, std::make_unique<TSimpleLayer>(&net, 0, 1));
    if (gain) {
      net.SetLayer(1, std::make_unique<TGainLayer>(&net, 1, 2, 1.0));
    } else {
      net.SetLayer(1, std::make_unique<TSimpleLayer>(&net, 1, 2));
    }
    net.SetLayer(2, std::make_unique<TSimpleLayer>(&net, 2, 1));
    // Layer 0's single ActBias neuron outputs 1, so the weights 0.5 and -1.0 act as biases on
    // layer 1.
    net.GetLayer(0)->SetActivationFunction(ActBias);
    net.GetLayer(1)->SetActivationFunction(ActLinear);
    net.GetLayer(2)->SetActivationFunction(ActLinear);
    net.Connect(0, 1);
    *net.GetConnections(0, 1)->GetWeight(0, 0) = 0.5;
    *net.GetConnections(0, 1)->GetWeight(0, 1) = -1.0;

    const std::vector<double> inputs = {2.0, 3.0};
    std::vector<double> outputs(1);
    test::CaptureStream err(std::cerr);
    net.Recall(inputs, outputs);
    net.Recall(inputs, outputs);
    EXPECT_EQ(err.Text(),
              "!Warning: changed input layer (TSimpleLayer)\n"
              "!Warning: changed input layer (TSimpleLayer)\n");
    // Layer 1 starts from the inputs {2, 3} and adds the biases: 2 + 0.5 = 2.5 and 3 − 1 = 2.0,
    // with its linear function.
    EXPECT_EQ(net.GetLayer(1)->GetOutputs()[0], 2.5);
    EXPECT_EQ(net.GetLayer(1)->GetOutputs()[1], 2.0);
  }
}

TEST(GainLayer, InsertedNeuronTakesTheFirstGain) {
  TBasicNetwork net(3);
  TGainLayer layer(&net, 2, 2, 1.0);
  static_cast<TGainNeuron*>(layer.GetNeuron(0))->gain = 2.0;
  static_cast<TGainNeuron*>(layer.GetNeuron(1))->gain = 3.0;
  layer.InsertNeuron(0);
  // The inserted neuron copies the gain of neuron 0, the first neuron, and the old neurons shift
  // up.
  const double gains[] = {2.0, 2.0, 3.0};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TGainNeuron*>(layer.GetNeuron(i))->gain, gains[i]);

  TGainLayer empty(&net, 2, 0, 5.0);
  // An empty layer has no first neuron, so the new neuron gets 1.0, not the 5.0 the layer was
  // built with.
  EXPECT_EQ(static_cast<TGainNeuron*>(empty.InsertNeuron(0))->gain, 1.0);
}

TEST(GainLayer, NeuronsCarryOneParameterNamedGain) {
  TBasicNetwork net(3);
  TGainLayer layer(&net, 2, 2, 0.5);
  EXPECT_STREQ(layer.GetLayerNType(), "Gain");
  TBasicNeuron& neuron = *layer.GetNeuron(1);
  EXPECT_EQ(neuron.GetNumParameters(), 1);
  EXPECT_STREQ(neuron.GetParameterName(0), "Gain");
  double value = 0.0;
  // Parameters go in and out through a pointer and a count; the single value is the gain.
  neuron.GetParameters({&value, 1});
  EXPECT_EQ(value, 0.5);
  const double next = 4.0;
  neuron.SetParameters({&next, 1});
  EXPECT_EQ(static_cast<TGainNeuron&>(neuron).gain, 4.0);
  // SetGain overwrites the gain of every neuron, including the value just set.
  layer.SetGain(1.5);
  EXPECT_EQ(static_cast<TGainNeuron&>(neuron).gain, 1.5);
  // A base neuron has no parameters.
  EXPECT_EQ(TBasicNeuron().GetNumParameters(), 0);
}

TEST(GainLayer, GainFunctionsReadEachNeuronsGain) {
  TBasicNetwork net(3);
  TGainLayer layer(&net, 2, 2, 1.0);
  layer.SetActivationFunction(ActLinearGain);
  static_cast<TGainNeuron*>(layer.GetNeuron(1))->gain = -2.0;
  const std::vector<double> inputs = {3.0, 3.0};
  layer.Activate(inputs);
  EXPECT_EQ(layer.GetOutputs()[0], 3.0);
  // ActLinearGain scales each net input by its own neuron's gain: 1 × 3 = 3 and −2 × 3 = −6.
  EXPECT_EQ(layer.GetOutputs()[1], -6.0);
}

TEST(GainLayer, CloneCopiesGainsAndFunctions) {
  TBasicNetwork net(3);
  TGainLayer layer(&net, 2, 2, 1.0);
  static_cast<TGainNeuron*>(layer.GetNeuron(1))->gain = 3.0;
  layer.SetActivationFunction(ActTanhGain);
  const auto copy = layer.Clone(&net);
  EXPECT_STREQ(copy->GetLayerNType(), "Gain");
  EXPECT_EQ(copy->GetActivationFunction(), ActTanhGain);
  // Each neuron's gain is copied separately, so neuron 1 keeps 3.0 while neuron 0 keeps 1.0.
  EXPECT_EQ(static_cast<TGainNeuron*>(copy->GetNeuron(0))->gain, 1.0);
  EXPECT_EQ(static_cast<TGainNeuron*>(copy->GetNeuron(1))->gain, 3.0);
  EXPECT_EQ(copy->GetNeuron(1)->output, &copy->GetOutputs()[1]);
}

}  // namespace
}  // namespace mirk
