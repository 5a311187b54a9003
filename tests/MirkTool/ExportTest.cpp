// mirk export and ExportOnnx: the model passes ONNX's own checker, and ONNX
// Runtime recalls it as the network does, compared with `mirk recall` on the
// rows of a data set file and with the library's recall on those rows and on
// the rows where the arithmetic has its edges (inputs at and next to the
// centres, infinities, NaN).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "DataObject/Data.h"
#include "FileHandler/Filer.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "FileHandler/ParseTools.h"
#include "Mirk/TConditionLayer.h"
#include "Mirk/TMirk.h"
#include "MirkTool/OnnxModel.h"
#include "bench/MirkSizes.h"
#include "support/MirkToolTest.h"

#ifndef MIRK_ONNXRUNTIME_DIR
#error "MIRK_ONNXRUNTIME_DIR is the folder whose node_modules holds onnxruntime-node"
#endif
#ifndef MIRK_ONNX_RUNNER
#error "MIRK_ONNX_RUNNER is tests/support/RunOnnx.js"
#endif

namespace mirk::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Prints the model's IR version, opset, and its input and output as
// name:element type:shape, after ONNX's full check.
constexpr char kCheckModel[] = R"(
import sys, onnx
model = onnx.load(sys.argv[1])
onnx.checker.check_model(model, full_check=True)
def value(v):
    t = v.type.tensor_type
    return "%s:%d:%s" % (v.name, t.elem_type, ",".join(d.dim_param or str(d.dim_value) for d in t.shape.dim))
print(model.ir_version, *[o.version for o in model.opset_import],
      *[value(v) for v in model.graph.input], *[value(v) for v in model.graph.output])
)";

std::unique_ptr<TMirk> LoadMirk(const std::string& path) {
  ScratchBuffer buffer;
  std::unique_ptr<TBasicNetwork> net = LoadNetwork(buffer, path);
  return std::unique_ptr<TMirk>(dynamic_cast<TMirk*>(net.release()));
}

struct Sizes {
  int inputs;
  int outputs;
};

Sizes SizesOf(const TMirk& net) {
  int inputs = 0, conditions = 0, rules = 0, actions = 0, outputs = 0;
  std::vector<int> inputMF, outputMF;
  net.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
  return {inputs, outputs};
}

// Values with three decimals in [lo, hi]: each reads back from a data set
// file as the same double.
Rows DecimalRows(int count, int inputs, int lo, int hi, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> thousandths(lo * 1000, hi * 1000);
  Rows rows(static_cast<size_t>(count), std::vector<double>(static_cast<size_t>(inputs)));
  for (auto& row : rows) {
    for (double& x : row) x = thousandths(random) / 1000.0;
  }
  return rows;
}

// Rows where the membership rules change case: every input at each of its
// centres and at the doubles on either side, and the same value in every
// column for values far out.
Rows EdgeRows(const TMirk& net) {
  const auto& layer = dynamic_cast<const TConditionLayer&>(*net.GetLayer(TMirk::kConditionLayer));
  const std::span<const int> counts = layer.GetInputMF();
  const size_t inputs = counts.size();
  int most = 0;
  for (const int m : counts) most = std::max(most, m);
  Rows rows;
  for (int j = 0; j < most; ++j) {
    std::vector<double> at(inputs);
    for (size_t i = 0; i < inputs; ++i) {
      const int node = layer.GetInputBlocks().GetStart(static_cast<int>(i)) + std::min(j, counts[i] - 1);
      at[i] = layer.GetConditionNeuron(node).centre;
    }
    rows.push_back(at);
    for (const double toward : {-kInf, kInf}) {
      std::vector<double> next = at;
      for (double& x : next) x = std::nextafter(x, toward);
      rows.push_back(next);
    }
  }
  for (const double v : {-kInf, kInf, 0.0, -0.0, 4.9e-324, 1e308, -1e308}) rows.emplace_back(inputs, v);
  return rows;
}

// NaN in the first column, in the last, and in all: rows whose every
// output is NaN.
Rows NaNRows(int inputs) {
  Rows rows(3, std::vector<double>(static_cast<size_t>(inputs), 0.5));
  rows[0].front() = kNaN;
  rows[1].back() = kNaN;
  for (double& x : rows[2]) x = kNaN;
  return rows;
}

std::string Raw(const Rows& rows) {
  std::string raw;
  for (const auto& row : rows) raw.append(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(double));
  return raw;
}

std::vector<double> Doubles(const std::string& raw) {
  std::vector<double> values(raw.size() / sizeof(double));
  std::memcpy(values.data(), raw.data(), values.size() * sizeof(double));
  return values;
}

std::unique_ptr<Data> DataOf(const Rows& rows, int inputs) {
  auto data = std::make_unique<Data>(static_cast<int>(rows.size()), inputs, 0, false);
  for (const auto& row : rows) data->AppendRow(row, {});
  return data;
}

// Every output of runtime against reference, row after row: NaN where the
// reference is NaN; the same double where it is 0 (a zero numerator or
// denominator) or infinite; within 1e-11 max(1, |y|) elsewhere. Returns the
// largest difference.
double ExpectAgreement(const std::vector<double>& runtime, const std::vector<double>& reference, int outputs,
                       const std::string& what) {
  EXPECT_EQ(runtime.size(), reference.size()) << what;
  double largest = 0.0;
  int faults = 0;
  for (size_t i = 0; i < std::min(runtime.size(), reference.size()); ++i) {
    const double y = reference[i], r = runtime[i];
    bool same;
    if (std::isnan(y)) {
      same = std::isnan(r);
    } else if (y == 0.0 || std::isinf(y)) {
      same = std::memcmp(&y, &r, sizeof y) == 0;
    } else {
      const double difference = std::abs(r - y);
      largest = std::max(largest, difference);
      same = difference <= 1e-11 * std::max(1.0, std::abs(y));
    }
    if (!same && ++faults <= 5) {
      ADD_FAILURE() << what << ": row " << i / static_cast<size_t>(outputs) << " output "
                    << i % static_cast<size_t>(outputs) << ": ONNX Runtime " << r << ", recall " << y;
    }
  }
  EXPECT_EQ(faults, 0) << what;
  return largest;
}

// The outputs of the library's recall of rows, row after row.
std::vector<double> LibraryRecall(TMirk& net, const Rows& rows) {
  const auto [inputs, outputs] = SizesOf(net);
  std::unique_ptr<mirk::Data> result;
  net.RecallOutputOnly(DataOf(rows, inputs).get(), result);
  std::vector<double> values;
  for (int r = 0; r < result->GetNumDataRows(); ++r) {
    for (int k = 0; k < outputs; ++k) values.push_back(result->GetOutputDatum(r, k));
  }
  return values;
}

class ExportTest : public MirkToolTest {
 protected:
  // Exports net and checks the model; recalls fileRows, through a data set
  // file, with `mirk recall`, and fileRows and edgeRows with the library's
  // recall and with ONNX Runtime, and compares; rows with a NaN input must
  // give NaN outputs. Prints the largest difference.
  void ExpectRuntimeAgrees(const std::string& net, const Rows& fileRows, const Rows& edgeRows) {
    const std::unique_ptr<TMirk> network = LoadMirk(net);
    const auto [inputs, outputs] = SizesOf(*network);
    const std::string model = Path("model.onnx").string();
    ExpectResult(Run({"export", net, "-o", model}), 0, "", "");
    ExpectResult(RunProgram("/usr/bin/python3", {"-c", kCheckModel, model}, dir_), 0,
                 "8 13 X:11:N," + std::to_string(inputs) + " Y:11:N," + std::to_string(outputs) + "\n", "");

    Rows rows = fileRows;
    rows.insert(rows.end(), edgeRows.begin(), edgeRows.end());
    const std::vector<double> library = LibraryRecall(*network, rows);
    const Rows nanRows = NaNRows(inputs);
    rows.insert(rows.end(), nanRows.begin(), nanRows.end());
    const std::vector<double> onnx = RuntimeRecall(model, rows, inputs, outputs);
    const auto part = [&onnx](size_t from, size_t count) {
      count = std::min(count, onnx.size() - std::min(from, onnx.size()));
      const auto first = onnx.begin() + static_cast<long>(from);
      return std::vector<double>(first, first + static_cast<long>(count));
    };

    const std::vector<double> command = CommandRecall(net, fileRows, inputs, outputs);
    ExpectAgreement(part(0, command.size()), command, outputs, "mirk recall");
    const double largest = ExpectAgreement(part(0, library.size()), library, outputs, "the library's recall");
    const std::vector<double> allNaN(nanRows.size() * static_cast<size_t>(outputs), kNaN);
    ExpectAgreement(part(library.size(), allNaN.size()), allNaN, outputs, "rows with a NaN input");
    std::cout << "ONNX Runtime and recall of " << fs::path(net).filename().string() << ", " << rows.size()
              << " rows: largest difference " << largest << '\n';
  }

  // The outputs of ONNX Runtime for rows, row after row.
  std::vector<double> RuntimeRecall(const std::string& model, const Rows& rows, int inputs, int outputs) {
    const fs::path runtime = MIRK_ONNXRUNTIME_DIR;
    EXPECT_TRUE(fs::exists(runtime / "node_modules/onnxruntime-node/package.json"))
        << "onnxruntime-node is not installed in " << runtime << " (scripts/test installs it)";
    const std::string x = Path("x.bin").string(), y = Path("y.bin").string();
    WriteFile(x, Raw(rows));
    const std::string n = std::to_string(rows.size());
    const ProgramResult r =
        RunProgram("/usr/bin/env",
                   {"node", MIRK_ONNX_RUNNER, runtime.string(), model, x, n, std::to_string(inputs), "--write", y}, dir_);
    ExpectResult(r, 0, "X -> Y [" + n + ", " + std::to_string(outputs) + "] float64\n", "");
    return r.status == 0 ? Doubles(ReadFile(y)) : std::vector<double>();
  }

  // The generated outputs `mirk recall` writes for rows, through a data set
  // file.
  std::vector<double> CommandRecall(const std::string& net, const Rows& rows, int inputs, int outputs) {
    const std::string data = Path("rows.data").string(), recalled = Path("recalled.data").string();
    EXPECT_EQ(SaveDataSets(data, DataOf(rows, inputs).get(), nullptr), SUCCESS);
    const ProgramResult recall = Run({"recall", net, data, "-o", recalled});
    EXPECT_EQ(recall.status, 0) << recall.err;
    ScratchBuffer buffer;
    std::unique_ptr<mirk::Data> first, second;
    std::vector<double> values;
    if (LoadDataSets(buffer, recalled, first, second) != SUCCESS || second == nullptr) return values;
    for (int r = 0; r < second->GetNumDataRows(); ++r) {
      for (int k = 0; k < outputs; ++k) values.push_back(second->GetInputDatum(r, k));
    }
    return values;
  }

  std::string Save(TMirk& net, const std::string& name) {
    const std::string path = Path(name).string();
    ScratchBuffer buffer;
    SaveNetwork(buffer, path, net);
    return path;
  }
};

TEST_F(ExportTest, RuntimeRecallsTheExampleNetworkAsRecallDoes) {
  const std::string fan = MIRK_EXAMPLES_DIR "/fan.mirk";
  ExpectRuntimeAgrees(fan, DecimalRows(3000, 2, -1, 2, 1), EdgeRows(*LoadMirk(fan)));
}

TEST_F(ExportTest, RuntimeRecallsATrainedAndPrunedNetworkAsRecallDoes) {
  const std::string iris = Path("iris.mirk").string();
  const ProgramResult train =
      Run({"train", MIRK_EXAMPLES_DIR "/iris-train.data", "--shape", "3:6:3", "--error", "cross-entropy",
           "--epochs", "200", "--penalty", "(LWF :LEARNINGRATE 1 :FORGETTINGRATE 0.02)", "-o", iris});
  ASSERT_EQ(train.status, 0) << train.err;
  const ProgramResult prune = Run({"prune", iris, "--threshold", "0.1", "-o", iris});
  ASSERT_EQ(prune.status, 0) << prune.err;
  ExpectRuntimeAgrees(iris, DecimalRows(3000, 4, 0, 8, 2), EdgeRows(*LoadMirk(iris)));
}

// The large network of the benchmarks with half its rule arcs pruned at
// random, and what a dense graph could get wrong: centres out of order and
// repeated, a rule without conditions, an output whose centres are all 0,
// centres outside [0, 1], and an output whose actions all sit at the
// sigmoid's floor.
TEST_F(ExportTest, RuntimeRecallsALargeRandomlyPrunedNetworkAsRecallDoes) {
  TMirk net = bench::MakeMirk(bench::kLarge);
  const auto [inputs, conditions, rules, actions, outputs] = [&net] {
    int i = 0, c = 0, r = 0, a = 0, o = 0;
    std::vector<int> inputMF, outputMF;
    net.GetStructure(i, c, inputMF, r, a, outputMF, o);
    return std::array<int, 5>{i, c, r, a, o};
  }();
  ASSERT_EQ(actions, outputs * 7);
  std::mt19937 random(27);
  std::bernoulli_distribution pruned(0.5);
  for (const auto& [layer, from, to] : {std::array<int, 3>{TMirk::kConditionLayer, conditions, rules},
                                        std::array<int, 3>{TMirk::kRuleLayer, rules, actions}}) {
    TBasicConnections* set = net.GetConnections(layer, layer + 1);
    for (int f = 0; f < from; ++f) {
      for (int t = 0; t < to; ++t) {
        if (pruned(random) || (layer == TMirk::kConditionLayer && t == 0)) set->RemoveWeight(f, t);
      }
    }
  }
  const double shuffled[] = {0.6, 0.1, 0.9, 0.3, 0.3, 1.0, 0.0};
  const double repeated[] = {0.0, 0.25, 0.25, 0.5, 0.5, 0.5, 1.0};
  for (int j = 0; j < 7; ++j) {
    net.SetWeightValue(1, 0, j, shuffled[j]);
    net.SetWeightValue(1, 1, 7 + j, repeated[j]);
  }
  const double wide[] = {-3.0, -1.0, 0.5, 2.0, 5.0, 10.0, 40.0};
  for (int j = 0; j < 7; ++j) {
    net.SetWeightValue(4, j, 0, 0.0);
    net.SetWeightValue(4, 7 + j, 1, wide[j]);
    net.SetWeightValue(4, 14 + j, 2, -wide[j]);
  }
  for (int r = 0; r < rules; ++r) {
    for (int a = 21; a < 28; ++a) net.SetWeightValue(3, r, a, -1200.0);
  }
  const std::string path = Save(net, "large.mirk");
  ExpectRuntimeAgrees(path, DecimalRows(3000, inputs, -1, 2, 3), EdgeRows(*LoadMirk(path)));
}

// A network without rules recalls the mean of each output's centres, from
// matrices with no rows or columns; one with an infinite action centre
// recalls infinity or NaN.
TEST_F(ExportTest, RuntimeRecallsUnusualNetworksAsRecallDoes) {
  const int inputMF[] = {2, 3};
  const int outputMF[] = {3, 2};
  TMirk ruleless(2, inputMF, 0, outputMF, 2);
  ruleless.InitWeights(-1.0, 1.0);
  const std::string infinite = Data("mirk/infinite-centre.mirk");
  for (const std::string& net : {Save(ruleless, "ruleless.mirk"), infinite}) {
    SCOPED_TRACE(net);
    ExpectRuntimeAgrees(net, DecimalRows(200, 2, -1, 2, 4), EdgeRows(*LoadMirk(net)));
  }
}

// Network files keep no weight for a pruned arc, but a network in memory
// may: the graph leaves it out all the same.
TEST_F(ExportTest, PrunedArcAddsNothingWhateverWeightItKeeps) {
  const int inputMF[] = {3, 2};
  const int outputMF[] = {3};
  TMirk net(2, inputMF, 5, outputMF, 1);
  net.InitWeights(-1.0, 1.0);
  for (int c = 0; c < 5; c += 2) {
    for (int r = 0; r < 5; ++r) {
      net.GetConnections(TMirk::kConditionLayer, TMirk::kRuleLayer)->RemoveWeight(c, r);
      net.SetWeightValue(2, c, r, 40.0);
    }
  }
  const std::string model = Path("model.onnx").string();
  WriteFile(model, ExportOnnx(net));
  const Rows rows = DecimalRows(200, 2, -1, 2, 5);
  ExpectAgreement(RuntimeRecall(model, rows, 2, 1), LibraryRecall(net, rows), 1, "the library's recall");
}

// Networks outside the plan, or with functions the graph does not compute,
// are refused before anything is written.
TEST(ExportOnnx, RefusesNetworksItCannotExpress) {
  const int inputMF[] = {3, 2};
  const int outputMF[] = {3};
  const auto fan = [&] {
    TMirk net(2, inputMF, 5, outputMF, 1);
    net.InitWeights(-1.0, 1.0);
    return net;
  };
  const struct {
    const char* what;
    void (*change)(TMirk&);
    const char* message;
  } cases[] = {
      {"tanh rules", [](TMirk& net) { net.GetLayer(TMirk::kRuleLayer)->SetActivationFunction(ActTanh); },
       "The rule layer's activation function is not sigmoid"},
      {"one linear action",
       [](TMirk& net) { net.GetLayer(TMirk::kActionLayer)->GetNeuron(2)->SetActivationFunction(ActLinear); },
       "The action layer's activation function is not sigmoid"},
      {"sigmoid conditions",
       [](TMirk& net) { net.GetLayer(TMirk::kConditionLayer)->SetActivationFunction(ActSigmoid); },
       "The condition layer's activation function is not Mirk-condition"},
      {"inputs to rules", [](TMirk& net) { net.Connect(TMirk::kInputLayer, TMirk::kRuleLayer); },
       "The connections from layer 1 to layer 3 are not part of a Mirk network"},
      {"conditions to actions", [](TMirk& net) { net.Connect(TMirk::kConditionLayer, TMirk::kActionLayer); },
       "The connections from layer 2 to layer 4 are not part of a Mirk network"},
  };
  const auto expectRefusal = [](const TMirk& net, const char* message) {
    try {
      ExportOnnx(net);
      ADD_FAILURE() << "exported";
    } catch (const TException& e) {
      EXPECT_STREQ(e.GetMessage(), message);
      EXPECT_STREQ(e.GetCategory(), "Bad Parameter");
      EXPECT_STREQ(e.GetWhere(), "ExportOnnx");
    }
  };
  expectRefusal(TMirk(), "Incomplete Mirk network");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMirk net = fan();
    c.change(net);
    expectRefusal(net, c.message);
  }
}

TEST_F(ExportTest, RefusalIsOneLineAndLeavesTheModelFileAsItWas) {
  const int inputMF[] = {3, 2};
  const int outputMF[] = {3};
  TMirk net(2, inputMF, 5, outputMF, 1);
  net.GetLayer(TMirk::kActionLayer)->SetActivationFunction(ActTanh);
  const std::string tanh = Save(net, "tanh.mirk");
  const std::string connected = Data("networks/connected.net");
  const fs::path model = Path("model.onnx");
  const struct {
    std::string net;
    std::string err;
  } cases[] = {
      {tanh, "mirk: " + tanh + ": The action layer's activation function is not sigmoid\n"},
      {connected, "mirk: " + connected + ": not a Mirk network: the file holds a network of type Connected\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.net);
    WriteFile(model, "keep me\n");
    ExpectResult(Run({"export", c.net, "-o", model.string()}), 1, "", c.err);
    EXPECT_EQ(ReadFile(model), "keep me\n");
  }
  const ProgramResult usage = Run({"export", Fan()});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "mirk: --output is required\nUsage: mirk export [OPTIONS] NET\n");
}

}  // namespace
}  // namespace mirk::test
