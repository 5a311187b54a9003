// mirk explain NET DATA [--row N] [--top K]: for each row, what the network
// answers and the rules that moved the answer most, with how far each of
// their conditions holds, in the words of the network's labels.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/NumberText.h"
#include "FileHandler/CsvNames.h"
#include "FileHandler/CsvPlan.h"
#include "Mirk/Explain.h"
#include "Mirk/RuleExtraction/FaithfulRules.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/CsvInput.h"
#include "MirkTool/DataFiles.h"
#include "MirkTool/InputFile.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"

namespace mirk::tool {

namespace {

// Rows read and explained at a time; the text is written after each stretch, so the output of a
// long file does not pile up in memory.
constexpr int kStretch = 4096;

struct ExplainOptions {
  std::string network;
  std::string data;
  std::string labels;
  std::string output = "-";
  // -1 means every row; the --row check refuses negative text, so only the default is negative.
  std::int64_t row = -1;
  int top = 3;
  DataFileOptions files;
};

// Firing strengths and memberships are shown with three significant digits.
std::string Figure(double value) { return FormatGeneral(value, 3); }

// The rules as mirk rules shows them, by rule node, with what each
// condition holds on a row.
class RuleBook {
 public:
  // Slots are sized by rule node; a node FaithfulRules returns no rule for keeps an empty rule and
  // a reach of 0.
  RuleBook(const TMirk& network, const TMirkLabel& labels) : labels_(labels) {
    int inputs, conditions, rules, actions, outputs;
    std::vector<int> inputMF, outputMF;
    network.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
    rules_.resize(static_cast<std::size_t>(rules));
    reach_.assign(static_cast<std::size_t>(rules), 0.0);
    for (TFaithfulRule& rule : FaithfulRules(network).rules) {
      const auto r = static_cast<std::size_t>(rule.node);
      // Consequence weights 0.4 and -0.9 give a reach of 0.9.
      for (const TRuleConsequence& q : rule.consequences) reach_[r] = std::max(reach_[r], std::fabs(q.weight));
      // Moved only after its consequences were read for the reach.
      rules_[r] = std::move(rule);
    }
  }

  // Counts every rule node, shown or not.
  int Rules() const { return static_cast<int>(rules_.size()); }
  // How far the rule moves the actions when it fires fully: its largest
  // consequence weight shown in size (0 for a rule not shown).
  double Reach(int rule) const { return reach_[static_cast<std::size_t>(rule)]; }

  // "if petal width is short (0.92) and sepal width is not low (0.7) then
  // species=setosa is yes": the clauses of mirk rules, each condition with
  // its membership on this row, or 1 - membership for a negated one.
  std::string Text(int rule, const std::vector<double>& memberships) const {
    // Only called for a rule with a reach above 0, which has a shown rule in its slot.
    const TFaithfulRule& shown = rules_[static_cast<std::size_t>(rule)];
    return "if " + FormatRuleConditions(shown, labels_, memberships) + " then " +
           FormatRuleConsequences(shown, labels_, false);
  }

 private:
  const TMirkLabel& labels_;
  std::vector<TFaithfulRule> rules_;  // by rule node; empty where none shows
  std::vector<double> reach_;
};

// "species is setosa (setosa 0.981, versicolor 0.034, virginica 0.0011)",
// "price 0.412", one part per target.
std::string Answer(const TCsvPlan& plan, const std::vector<double>& outputs) {
  std::string text;
  for (std::size_t t = 0; t < plan.Targets().size(); ++t) {
    const CsvVariable& target = plan.Targets()[t];
    // The target's outputs start at its first output in the plan; a numeric target has one.
    const double* first = outputs.data() + plan.FirstOutput(static_cast<int>(t));
    if (!text.empty()) text += ", ";
    if (target.kind == CsvKind::Numeric) {
      text += target.name + " " + FormatGeneral(*first, 6);
      continue;
    }
    const std::size_t classes = target.categories.size();
    // max_element takes the first of equal largest outputs, so 0.1, 0.8, 0.8 names the second
    // class.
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
    // One recall gives the outputs, each rule node's firing strength and each condition's
    // membership.
    const TMirkActivations a = ExplainRecall(network_, inputs);
    out += place + ": " + Answer(plan_, a.outputs) + "\n";
    std::vector<int> order;
    // Rules with no reach, including those FaithfulRules leaves out, are never ranked.
    for (int r = 0; r < book_.Rules(); ++r)
      if (book_.Reach(r) > 0.0) order.push_back(r);
    // Firing 0.5 with reach 0.9 gives 0.45, which ranks above firing 0.97 with reach 0.4, which
    // gives 0.388.
    const auto impact = [&](int r) { return a.rules[static_cast<std::size_t>(r)] * book_.Reach(r); };
    // Stable, so equal impacts keep the lower rule node first.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return impact(x) > impact(y); });
    // At most top rules per row; fewer when fewer rules have a reach.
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

// Both kinds of file share the row counting, the --row selection and the buffered output; they
// differ in how rows are found and named.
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
  // Writes what has been explained so far and starts a fresh buffer.
  const auto emit = [&] {
    out.Stream() << text;
    text.clear();
  };

  if (IsCsvInput(*file, o.data, o.files)) {
    // Binds the network's input names to the header, so CSV columns may stand in any order.
    CsvInput input(*file, o.data, o.files, *network, o.network, names);
    Explainer explainer(*network, *shown, input.Plan(), o.top);
    TCsvRowSource& source = input.Source();
    std::vector<double> row(static_cast<std::size_t>(input.Plan().NumInputs()));
    // Once index passes --row, no later stretch can hold that row, so reading stops.
    while (!source.Done() && (o.row < 0 || index <= o.row)) {
      std::unique_ptr<Data> rows;
      // Errors while reading are tied to the file's name.
      const int n = AboutFile(file->Name(), nullptr, [&] { return source.ReadRows(kStretch, rows); });
      for (int r = 0; r < n; ++r, ++index) {
        if (!wanted()) continue;
        rows->GetInputRow(r, row);
        // Kept gives the position that Rows() turns into a file line, so the line is where the row
        // stands in the file, while index counts only the rows returned.
        const long line = source.Rows().Line(source.Kept()[static_cast<std::size_t>(r)]);
        explainer.Add(text, "row " + std::to_string(index) + " (line " + std::to_string(line) + ")", row);
      }
      emit();
    }
  } else {
    // Without a CSV header the plan comes straight from the network's names; errors name the label
    // file, or the network file when no label file was found.
    const TCsvPlan plan =
        AboutFile(names.path.empty() ? o.network : names.path, nullptr, [&] { return PlanFromLabels(*names.labels, *network); });
    Explainer explainer(*network, *shown, plan, o.top);
    DataSetInput input(std::move(file));
    // A data set with more input columns than the plan reads is accepted; one with fewer is
    // refused.
    if (input.Header().inputs < plan.NumInputs()) {
      throw CommandError(input.Name() + ": the data set has " + std::to_string(input.Header().inputs) +
                         " input columns where the network reads " + std::to_string(plan.NumInputs()));
    }
    // Sized to the data set's input columns, which may be more than the plan reads.
    std::vector<double> row(static_cast<std::size_t>(input.Header().inputs));
    while (input.RowsLeft() > 0 && (o.row < 0 || index <= o.row)) {
      std::unique_ptr<Data> rows;
      const int n = input.Read(kStretch, rows);
      // Nothing was read, so reading stops rather than looping while RowsLeft stays above 0.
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
  // A --row past the last row fails: with 5 rows read the message ends "has 5 rows, 0 to 4", and
  // with none it ends "has 0 rows".
  if (o.row >= index) {
    throw CommandError(fileName + ": --row " + std::to_string(o.row) + ": the file has " + std::to_string(index) +
                       (index == 1 ? " row" : " rows") + (index > 0 ? ", 0 to " + std::to_string(index - 1) : ""));
  }
  // Committed only after every wanted row was explained.
  out.Commit();
  return 0;
}

}  // namespace

Action SetupExplain(CLI::App& command) {
  // Shared so the returned action keeps the options alive after setup returns.
  auto o = std::make_shared<ExplainOptions>();
  command.add_option("NET", o->network, "Mirk network file")->required()->type_name("");
  command.add_option("DATA", o->data, "Data set file or CSV file ('-': standard input)")->required()->type_name("");
  command.add_option("--row", o->row, "Explain this row only, counted from 0 in file order")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Refuses a leading '-', so a negative row never reaches Explain from the command
            // line.
            return !text.empty() && text[0] == '-' ? "rows are counted from 0" : std::string();
          },
          ""))
      ->type_name("N");
  command.add_option("--top", o->top, "Rules shown per row (default 3)")->check(CLI::Range(1, 1000000))->type_name("K");
  command.add_option("--labels", o->labels, "Label file naming the network's parts (default: the one beside NET)")
      ->type_name("FILE");
  command.add_option("-o,--output", o->output, "File to write ('-': standard output, the default)")
      ->type_name("FILE");
  // true: explain also offers --no-header.
  AddDataFileOptions(command, o->files, true);
  command.footer(
      "For each row: what the network answers (a class target: the class of the largest\n"
      "output, then every class's output), then the K rules that moved the answer most: a\n"
      "rule's firing strength on the row times its largest weight shown to an action. Each rule\n"
      "line reads\n"
      "  rule 3 (0.97): if petal width is short (0.92) and ... then species=setosa is yes\n"
      "with the rule node's number (as mirk info counts them, from 0), its firing strength in\n"
      "(0, 1), and the membership of the row's value in each condition (for 'is not', one\n"
      "minus it). The conditions and consequences are those mirk rules shows, and a rule\n"
      "mirk rules leaves out is not listed.");
  return [o] { return Explain(*o); };
}

}  // namespace mirk::tool
