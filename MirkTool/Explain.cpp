// mirk explain NET DATA [--row N] [--top K]: for each row, what the network
// answers and the rules that moved the answer most, with how far each of
// their conditions holds, in the words of the network's labels.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "Common/NumberText.h"
#include "FileHandler/CsvNames.h"
#include "FileHandler/CsvPlan.h"
#include "Mirk/Explain.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"
#include "Mirk/WeightFlags.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/CsvInput.h"
#include "MirkTool/DataFiles.h"
#include "MirkTool/InputFile.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"

namespace mirk::tool {

namespace {

constexpr int kStretch = 4096;
// A condition or consequence is part of a rule when its weight is at
// least this share of the largest of its kind in the rule, in size; a
// condition also when its weight reaches kLevel, which moves the rule's
// sigmoid far enough to matter whatever the others weigh.
constexpr double kShare = 0.5;
constexpr double kLevel = 2.0;

struct ExplainOptions {
  std::string network;
  std::string data;
  std::string labels;
  std::string output = "-";
  std::int64_t row = -1;
  int top = 3;
  DataFileOptions files;
};

std::string Figure(double value) { return FormatGeneral(value, 3); }

// One clause of a rule: a condition or consequence node and its weight.
struct Clause {
  int node;
  double weight;
};

// What the network is made of, read once: the parts' names (decoded), the
// variable of each condition and action, and each rule's clauses.
class RuleBook {
 public:
  RuleBook(const TMirk& network, const TMirkLabel& labels) : labels_(labels) {
    int inputs, conditions, rules, actions, outputs;
    std::vector<int> inputMF, outputMF;
    network.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
    for (int i = 0; i < inputs; ++i) {
      for (int j = 0; j < inputMF[i]; ++j) partner_.push_back(inputMF[i] != 2 ? -1 : Node(inputOf_.size(), j));
      inputOf_.insert(inputOf_.end(), static_cast<std::size_t>(inputMF[i]), i);
    }
    for (int k = 0; k < outputs; ++k) {
      for (int j = 0; j < outputMF[k]; ++j) actionPartner_.push_back(outputMF[k] != 2 ? -1 : Node(outputOf_.size(), j));
      outputOf_.insert(outputOf_.end(), static_cast<std::size_t>(outputMF[k]), k);
    }
    const std::vector<double> in = network.GetWeightLayer(2);
    const std::vector<double> out = network.GetWeightLayer(3);
    const std::vector<unsigned char> inExists = GetWeightFlags(network, 2).exists;
    const std::vector<unsigned char> outExists = GetWeightFlags(network, 3).exists;
    if_.resize(static_cast<std::size_t>(rules));
    then_.resize(static_cast<std::size_t>(rules));
    for (int r = 0; r < rules; ++r) {
      // For each input, its condition of the largest weight in size.
      std::vector<Clause> strongest(static_cast<std::size_t>(inputs), Clause{-1, 0.0});
      for (int c = 0; c < conditions; ++c) {
        const std::size_t at = static_cast<std::size_t>(c) * static_cast<std::size_t>(rules) + static_cast<std::size_t>(r);
        const double w = in[at];
        Clause& best = strongest[static_cast<std::size_t>(inputOf_[static_cast<std::size_t>(c)])];
        if (inExists[at] && w != 0.0 && (best.node < 0 || std::fabs(w) > std::fabs(best.weight))) best = {c, w};
      }
      if_[static_cast<std::size_t>(r)] = Kept(strongest, kLevel);
      std::vector<Clause> consequences;
      for (int a = 0; a < actions; ++a) {
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(actions) + static_cast<std::size_t>(a);
        if (outExists[at] && out[at] != 0.0) consequences.push_back({a, out[at]});
      }
      then_[static_cast<std::size_t>(r)] = Kept(consequences, std::numeric_limits<double>::infinity());
      double reach = 0.0;
      for (const Clause& q : consequences) reach = std::max(reach, std::fabs(q.weight));
      reach_.push_back(reach);
    }
  }

  int Rules() const { return static_cast<int>(if_.size()); }
  // How far the rule moves the actions when it fires fully: its largest
  // consequence weight in size (0 for a rule that drives nothing).
  double Reach(int rule) const { return reach_[static_cast<std::size_t>(rule)]; }

  // "if petal width is short (0.92) and sepal width is not low (0.7) then
  // species=setosa is yes": each condition's membership on this row, or
  // 1 - membership for a negated one. Of two functions, which sum to 1
  // everywhere, "not one" is the other.
  std::string Text(int rule, const std::vector<double>& memberships) const {
    std::string text;
    for (const Clause& c : Plain(if_[static_cast<std::size_t>(rule)], partner_)) {
      const double m = memberships[static_cast<std::size_t>(c.node)];
      text += text.empty() ? "if " : " and ";
      text += std::string(labels_.GetInputName(inputOf_[static_cast<std::size_t>(c.node)])) +
              (c.weight < 0 ? " is not " : " is ") + labels_.GetConditionName(c.node) + " (" +
              Figure(c.weight < 0 ? 1.0 - m : m) + ")";
    }
    const std::vector<Clause> consequences = Plain(then_[static_cast<std::size_t>(rule)], actionPartner_);
    for (std::size_t k = 0; k < consequences.size(); ++k) {
      const Clause& q = consequences[k];
      text += k == 0 ? (text.empty() ? "then " : " then ") : " and ";
      text += std::string(labels_.GetOutputName(outputOf_[static_cast<std::size_t>(q.node)])) +
              (q.weight < 0 ? " is not " : " is ") + labels_.GetActionName(q.node);
    }
    return text;
  }

 private:
  // The clauses of at least kShare of the largest weight in size, or of
  // at least level.
  static std::vector<Clause> Kept(const std::vector<Clause>& clauses, double level) {
    double largest = 0.0;
    for (const Clause& c : clauses) largest = std::max(largest, std::fabs(c.weight));
    std::vector<Clause> kept;
    for (const Clause& c : clauses) {
      const double size = std::fabs(c.weight);
      if (c.node >= 0 && (size >= kShare * largest || size >= level)) kept.push_back(c);
    }
    std::sort(kept.begin(), kept.end(), [](const Clause& a, const Clause& b) { return a.node < b.node; });
    return kept;
  }

  // The other function of a variable of two (node j of a block that
  // starts at first).
  static int Node(std::size_t first, int j) { return static_cast<int>(first) + 1 - j; }

  // Negations of a function of two turned into the other one, and each
  // clause once, in node order.
  static std::vector<Clause> Plain(const std::vector<Clause>& clauses, const std::vector<int>& partner) {
    std::vector<Clause> plain;
    for (Clause c : clauses) {
      const int other = partner[static_cast<std::size_t>(c.node)];
      if (c.weight < 0 && other >= 0) c = {other, -c.weight};
      const bool seen = std::any_of(plain.begin(), plain.end(), [&](const Clause& p) {
        return p.node == c.node && (p.weight < 0) == (c.weight < 0);
      });
      if (!seen) plain.push_back(c);
    }
    std::sort(plain.begin(), plain.end(), [](const Clause& a, const Clause& b) { return a.node < b.node; });
    return plain;
  }

  const TMirkLabel& labels_;
  std::vector<int> inputOf_, outputOf_;
  std::vector<int> partner_, actionPartner_;  // of each condition, each action: the other of two, or -1
  std::vector<std::vector<Clause>> if_, then_;
  std::vector<double> reach_;
};

// "species is setosa (setosa 0.981, versicolor 0.034, virginica 0.0011)",
// "price 0.412", one part per target.
std::string Answer(const TCsvPlan& plan, const std::vector<double>& outputs) {
  std::string text;
  for (std::size_t t = 0; t < plan.Targets().size(); ++t) {
    const CsvVariable& target = plan.Targets()[t];
    const double* first = outputs.data() + plan.FirstOutput(static_cast<int>(t));
    if (!text.empty()) text += ", ";
    if (target.kind == CsvKind::Numeric) {
      text += target.name + " " + FormatGeneral(*first, 6);
      continue;
    }
    const std::size_t classes = target.categories.size();
    const std::size_t best = static_cast<std::size_t>(std::max_element(first, first + classes) - first);
    text += target.name + " is " + target.categories[best] + " (";
    for (std::size_t k = 0; k < classes; ++k) text += (k > 0 ? ", " : "") + target.categories[k] + " " + Figure(first[k]);
    text += ")";
  }
  return text;
}

class Explainer {
 public:
  Explainer(TMirk& network, const TMirkLabel& labels, const TCsvPlan& plan, int top)
      : network_(network), book_(network, labels), plan_(plan), top_(top) {}

  // One row: its answer and its top rules, by how far each moves the
  // actions on this row (firing strength times reach).
  void Add(std::string& out, const std::string& place, std::span<const double> inputs) {
    const TMirkActivations a = ExplainRecall(network_, inputs);
    out += place + ": " + Answer(plan_, a.outputs) + "\n";
    std::vector<int> order;
    for (int r = 0; r < book_.Rules(); ++r)
      if (book_.Reach(r) > 0.0) order.push_back(r);
    const auto impact = [&](int r) { return a.rules[static_cast<std::size_t>(r)] * book_.Reach(r); };
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return impact(x) > impact(y); });
    if (order.size() > static_cast<std::size_t>(top_)) order.resize(static_cast<std::size_t>(top_));
    for (const int r : order) {
      out += "  rule " + std::to_string(r) + " (" + Figure(a.rules[static_cast<std::size_t>(r)]) +
             "): " + book_.Text(r, a.conditions) + "\n";
    }
  }

 private:
  TMirk& network_;
  RuleBook book_;
  const TCsvPlan& plan_;
  int top_;
};

int Explain(const ExplainOptions& o) {
  const std::unique_ptr<TMirk> network = LoadMirkNetwork(o.network);
  const StoredLabels names = FindLabels(o.labels, o.network, *network);
  const std::unique_ptr<TMirkLabel> shown = DecodedLabels(*names.labels);
  auto file = std::make_unique<InputFile>(o.data);
  const std::string fileName = file->Name();
  OutputFile out(o.output);
  std::string text;
  std::int64_t index = 0;  // rows counted from 0 in file order
  const auto wanted = [&] { return o.row < 0 || index == o.row; };
  const auto emit = [&] {
    out.Stream() << text;
    text.clear();
  };

  if (IsCsvInput(*file, o.data, o.files)) {
    CsvInput input(*file, o.data, o.files, *network, o.network, names);
    Explainer explainer(*network, *shown, input.Plan(), o.top);
    TCsvRowSource& source = input.Source();
    std::vector<double> row(static_cast<std::size_t>(input.Plan().NumInputs()));
    while (!source.Done() && (o.row < 0 || index <= o.row)) {
      std::unique_ptr<Data> rows;
      const int n = AboutFile(file->Name(), nullptr, [&] { return source.ReadRows(kStretch, rows); });
      for (int r = 0; r < n; ++r, ++index) {
        if (!wanted()) continue;
        rows->GetInputRow(r, row);
        const long line = source.Rows().Line(source.Kept()[static_cast<std::size_t>(r)]);
        explainer.Add(text, "row " + std::to_string(index) + " (line " + std::to_string(line) + ")", row);
      }
      emit();
    }
  } else {
    const TCsvPlan plan =
        AboutFile(names.path.empty() ? o.network : names.path, nullptr, [&] { return PlanFromLabels(*names.labels, *network); });
    Explainer explainer(*network, *shown, plan, o.top);
    DataSetInput input(std::move(file));
    if (input.Header().inputs < plan.NumInputs()) {
      throw CommandError(input.Name() + ": the data set has " + std::to_string(input.Header().inputs) +
                         " input columns where the network reads " + std::to_string(plan.NumInputs()));
    }
    std::vector<double> row(static_cast<std::size_t>(input.Header().inputs));
    while (input.RowsLeft() > 0 && (o.row < 0 || index <= o.row)) {
      std::unique_ptr<Data> rows;
      const int n = input.Read(kStretch, rows);
      if (n == 0) break;
      if (rows == nullptr) throw CommandError(input.Name() + ": the data set has no inputs");
      for (int r = 0; r < n; ++r, ++index) {
        if (!wanted()) continue;
        rows->GetInputRow(r, row);
        explainer.Add(text, "row " + std::to_string(index), row);
      }
      emit();
    }
  }
  if (o.row >= index) {
    throw CommandError(fileName + ": --row " + std::to_string(o.row) + ": the file has " + std::to_string(index) +
                       (index == 1 ? " row" : " rows") + (index > 0 ? ", 0 to " + std::to_string(index - 1) : ""));
  }
  out.Commit();
  return 0;
}

}  // namespace

Action SetupExplain(CLI::App& command) {
  auto o = std::make_shared<ExplainOptions>();
  command.add_option("NET", o->network, "Mirk network file")->required()->type_name("");
  command.add_option("DATA", o->data, "Data set file or CSV file ('-': standard input)")->required()->type_name("");
  command.add_option("--row", o->row, "Explain this row only, counted from 0 in file order")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return !text.empty() && text[0] == '-' ? "rows are counted from 0" : std::string();
          },
          ""))
      ->type_name("N");
  command.add_option("--top", o->top, "Rules shown per row (default 3)")->check(CLI::Range(1, 1000000))->type_name("K");
  command.add_option("--labels", o->labels, "Label file naming the network's parts (default: the one beside NET)")
      ->type_name("FILE");
  command.add_option("-o,--output", o->output, "File to write ('-': standard output, the default)")
      ->type_name("FILE");
  AddDataFileOptions(command, o->files, true);
  command.footer(
      "For each row: what the network answers (a class target: the class of the largest\n"
      "output, then every class's output), then the K rules that moved the answer most: a\n"
      "rule's firing strength on the row times its largest weight to an action. Each rule\n"
      "line reads\n"
      "  rule 3 (0.97): if petal width is short (0.92) and ... then species=setosa is yes\n"
      "with the rule node's number (as mirk info counts them, from 0), its firing strength in\n"
      "(0, 1), and the membership of the row's value in each condition (for 'is not', one\n"
      "minus it). A rule shows, for each input, the condition of its largest weight where\n"
      "that weight is at least half the rule's largest in size or at least 2, and the\n"
      "consequences of at least half its largest consequence weight; a negative weight reads\n"
      "'is not' (of two membership functions, 'not' one is the other).");
  return [o] { return Explain(*o); };
}

}  // namespace mirk::tool
