// mirk recall NET DATA [-o OUT]: every row of a data set file through a
// Mirk network (or a perceptron), written as a data set file with the
// generated outputs and, where the data has expected outputs, their errors.
// The rows pass a stretch at a time, so memory holds one stretch whatever
// the file's size, and standard input and output work as pipes.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/NumberText.h"
#include "DataObject/Data.h"
#include "FileHandler/Filer.h"
#include "Mirk/RuleExtraction/ReadableLabels.h"
#include "Mirk/TMirk.h"
#include "FileHandler/CsvFile.h"
#include "FileHandler/CsvPlan.h"
#include "FileHandler/RowSource.h"
#include "MirkTool/Classes.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/CsvInput.h"
#include "MirkTool/DataFiles.h"
#include "MirkTool/InputFile.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
#include "MirkTool/Threads.h"
#include "NeuralNets/TBasicLayer.h"
#include "NeuralNets/TErrorObj.h"
#include "NeuralNets/TMLPNetwork.h"

namespace mirk::tool {

namespace {

constexpr int kDefaultStretch = 4096;

struct RecallOptions {
  std::string network;
  std::string data;
  std::string output = "-";
  int stretch = kDefaultStretch;
  std::string labels;
  bool scores = false;
  int threads = 1;
  DataFileOptions files;
};

// The network's outputs for the rows of a stretch, through the library's
// block recall.
class Recaller {
 public:
  Recaller(const std::string& path, int threads) : network_(LoadAnyNetwork(path)), threads_(threads) {
    mirk_ = dynamic_cast<TMirk*>(network_.get());
    mlp_ = dynamic_cast<TMLPNetwork*>(network_.get());
    if (mirk_ == nullptr && mlp_ == nullptr) {
      throw CommandError(path + ": not a Mirk or MLP network: the file holds a network of type " +
                         network_->GetNetworkNType());
    }
    AboutFile(path, nullptr, [&] {
      if (mirk_ != nullptr) {
        int conditions, rules, actions;
        std::vector<int> inputMF, outputMF;
        mirk_->GetStructure(inputs_, conditions, inputMF, rules, actions, outputMF, outputs_);
      } else {
        const TBasicLayer* in = network_->GetLayer(network_->GetInLayer());
        const TBasicLayer* out = network_->GetLayer(network_->GetOutLayer());
        if (in == nullptr || out == nullptr) throw CommandError(path + ": Incomplete network");
        inputs_ = in->GetNumNeurons();
        outputs_ = out->GetNumNeurons();
      }
    });
  }

  int Inputs() const { return inputs_; }
  int Outputs() const { return outputs_; }
  TMirk* Mirk() const { return mirk_; }

  std::unique_ptr<Data> Run(Data& rows) {
    std::unique_ptr<Data> result;
    if (mirk_ != nullptr) {
      mirk_->RecallOutputOnly(&rows, result, threads_);
    } else {
      mlp_->RecallOutputOnly(&rows, result, threads_);
    }
    return result;
  }

 private:
  std::unique_ptr<TBasicNetwork> network_;
  TMirk* mirk_ = nullptr;
  TMLPNetwork* mlp_ = nullptr;
  int threads_;
  int inputs_ = 0;
  int outputs_ = 0;
};

// "N of M rows" (or "N rows" when the total is not known, below 0) on a
// terminal once the job has run for a second; the line is rewritten in
// place and wiped at the end.
class Progress {
 public:
  explicit Progress(std::int64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
  void Update(std::int64_t done) {
    if (!shown_) return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    drawn_ = true;
    std::cerr << "\rmirk recall: " << done;
    if (total_ >= 0) std::cerr << " of " << total_;
    std::cerr << " rows";
    if (total_ > 0) std::cerr << " (" << done * 100 / total_ << "%)";
    std::cerr << std::flush;
  }
  ~Progress() {
    if (drawn_) std::cerr << "\r\033[K" << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::int64_t total_;
  bool shown_;
  bool drawn_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

void CheckWritten(int status, OutputFile& out) {
  // A failed write is reported by Commit with its reason.
  if (status != SUCCESS) out.Commit();
}

// Rows of a data set file whose expected outputs are all one-hot are
// classes: scored by the network's largest output.
class OneHotScore {
 public:
  explicit OneHotScore(int outputs) : table_(outputs), oneHot_(outputs > 1) {}

  void Add(std::span<const double> expected, std::span<const double> generated) {
    oneHot_ = oneHot_ && IsOneHot(expected);
    if (oneHot_) table_.Add(expected, generated);
  }

  bool Classes() const { return oneHot_ && table_.Rows() > 0; }
  const TConfusionTable& Table() const { return table_; }

 private:
  TConfusionTable table_;
  bool oneHot_;
};

// Classes named by the label file beside a Mirk network (or --labels) where
// there is one, else by their output's number.
ClassTarget NamedClasses(const RecallOptions& o, const Recaller& recaller) {
  ClassTarget target;
  std::unique_ptr<TMirkLabel> labels;
  if (recaller.Mirk() != nullptr) {
    StoredLabels names = FindLabels(o.labels, o.network, *recaller.Mirk());
    if (!names.path.empty()) labels = DecodedLabels(*names.labels);
  }
  for (int k = 0; k < recaller.Outputs(); ++k)
    target.classes.push_back(labels != nullptr ? labels->GetOutputName(k) : std::to_string(k));
  return target;
}

// The second object of a stretch: the generated outputs and, when the rows
// have expected outputs, the errors (expected minus generated), whose
// squares go to rms and whose classes to classes.
std::unique_ptr<Data> Generated(Data& rows, const Data& result, bool withErrors, TErrorRMSObj& rms,
                                OneHotScore& classes) {
  const int n = result.GetNumRows();
  const auto columns = [](int count) { return static_cast<size_t>(count); };
  std::vector<double> generated(columns(result.GetNumOutputs()));
  std::vector<double> expected(columns(withErrors ? result.GetNumOutputs() : 0)), error(expected.size());
  auto second = std::make_unique<Data>(n, result.GetNumOutputs(), withErrors ? result.GetNumOutputs() : 0, false);
  for (int r = 0; r < n; ++r) {
    result.GetOutputRow(r, generated);
    if (withErrors) {
      rows.GetOutputRow(r, expected);
      for (size_t k = 0; k < error.size(); ++k) error[k] = expected[k] - generated[k];
      rms.Accumulate(expected, generated);
      classes.Add(expected, generated);
    }
    second->AppendRow(generated, error);
  }
  return second;
}

// What a CSV file's targets say about the network's answers: for each
// target whose column the file has, the RMSE of a number or the share of
// classes named right, over the rows where it is not missing.
class CsvScore {
 public:
  CsvScore(const TCsvPlan& plan, const CsvHeader& header) : plan_(plan) {
    for (const CsvVariable& target : plan.Targets()) {
      columns_.push_back(header.hasHeader ? header.FindColumn(target.name) : -1);
      tallies_.emplace_back();
      confusions_.emplace_back(static_cast<int>(target.categories.size()));
    }
    fileName_ = header.fileName;
  }

  // The row's prediction of target t: its class, or its value.
  void Add(const CsvRows& rows, int row, std::size_t t, int predictedClass, double predicted) {
    if (columns_[t] < 0) return;
    const std::string_view field = rows.Field(row, columns_[t]);
    if (IsCsvMissing(field)) return;
    const CsvVariable& target = plan_.Targets()[t];
    Tally& tally = tallies_[t];
    ++tally.count;
    if (target.kind == CsvKind::Categorical) {
      tally.sum += SameClass(target, field, target.categories[static_cast<std::size_t>(predictedClass)]) ? 1 : 0;
      const auto known = std::find_if(target.categories.begin(), target.categories.end(),
                                      [&](const std::string& name) { return SameClass(target, field, name); });
      if (known == target.categories.end()) {
        ++tally.unknown;
      } else {
        confusions_[t].Add(static_cast<int>(known - target.categories.begin()), predictedClass);
      }
      return;
    }
    double value = 0.0;
    if (!ParseCsvNumber(field, value)) {
      throw FileTools::Error("Text " + CsvQuoted(field) + " in numeric column " + CsvQuoted(target.name), nullptr,
                             fileName_, rows.Line(row));
    }
    tally.sum += (value - predicted) * (value - predicted);
  }

  // ", accuracy of species 0.94 (47 of 50), RMSE of price 12.3"
  std::string Summary() const {
    std::string text;
    for (std::size_t t = 0; t < tallies_.size(); ++t) {
      const Tally& tally = tallies_[t];
      if (tally.count == 0) continue;
      const CsvVariable& target = plan_.Targets()[t];
      const double n = static_cast<double>(tally.count);
      if (target.kind == CsvKind::Categorical) {
        text += ", accuracy of " + target.name + " " + FormatGeneral(tally.sum / n, 4) + " (" +
                std::to_string(static_cast<std::int64_t>(tally.sum)) + " of " + std::to_string(tally.count) + ")";
      } else {
        text += ", RMSE of " + target.name + " " + FormatGeneral(std::sqrt(tally.sum / n), 6);
      }
    }
    return text;
  }

  // The confusion table of every class target with rows to score, each
  // line ending in "\n".
  std::string Confusions() const {
    std::string text;
    for (std::size_t t = 0; t < tallies_.size(); ++t) {
      const CsvVariable& target = plan_.Targets()[t];
      if (target.kind != CsvKind::Categorical || tallies_[t].count == 0) continue;
      text += ConfusionText({target.name, 0, target.categories}, confusions_[t]);
      const std::int64_t unknown = tallies_[t].unknown;
      if (unknown > 0) {
        text += "  and " + std::to_string(unknown) + (unknown == 1 ? " row" : " rows") +
                " of a class the network does not know\n";
      }
    }
    return text;
  }

 private:
  struct Tally {
    std::int64_t count = 0;
    double sum = 0.0;  // classes named right, or squared errors
    std::int64_t unknown = 0;  // rows of a class not among the target's
  };

  static bool SameClass(const CsvVariable& target, std::string_view field, const std::string& name) {
    if (!target.numericCategories) return field == name;
    double a = 0.0, b = 0.0;
    return ParseCsvNumber(field, a) && ParseCsvNumber(name, b) && a == b;
  }

  const TCsvPlan& plan_;
  std::vector<int> columns_;
  std::vector<Tally> tallies_;
  std::vector<TConfusionTable> confusions_;
  std::string fileName_;
};

// The columns recall adds: predicted_NAME for each target, and with
// --scores score_CLASS for each class (score_NAME=CLASS when there are
// several class targets).
std::vector<std::string> AddedColumns(const TCsvPlan& plan, bool scores) {
  std::vector<std::string> names;
  int classTargets = 0;
  for (const CsvVariable& target : plan.Targets()) classTargets += target.kind == CsvKind::Categorical ? 1 : 0;
  for (const CsvVariable& target : plan.Targets()) {
    names.push_back("predicted_" + target.name);
    if (!scores || target.kind != CsvKind::Categorical) continue;
    for (const std::string& c : target.categories)
      names.push_back("score_" + (classTargets > 1 ? target.name + "=" : std::string()) + c);
  }
  return names;
}

// A CSV file through a Mirk network whose label file names its columns:
// the rows as read, then what the network predicts for each target.
int RecallCsv(const RecallOptions& o, Recaller& recaller, InputFile& file) {
  TMirk* mirk = recaller.Mirk();
  if (mirk == nullptr) throw CommandError(o.network + ": CSV files are recalled through Mirk networks, whose labels name the columns");
  const StoredLabels names = FindLabels(o.labels, o.network, *mirk);
  CsvInput input(file, o.data, o.files, *mirk, o.network, names);
  const TCsvPlan& plan = input.Plan();
  const CsvHeader& header = input.Header();
  TCsvRowSource& source = input.Source();
  CsvScore score(plan, header);

  OutputFile out(o.output);
  TCsvWriter writer(out.Stream(), header.delimiter, header.lineEnd);
  if (header.hasHeader) {
    std::vector<std::string> columns = header.names;
    for (std::string& name : AddedColumns(plan, o.scores)) columns.push_back(std::move(name));
    writer.WriteHeader(columns);
  }
  const auto flush = [&] {
    if (!writer.Flush()) out.Commit();  // reports the failed write with its reason
  };
  Progress progress(-1);
  std::int64_t done = 0;
  std::vector<double> outputs(static_cast<std::size_t>(recaller.Outputs()));
  while (!source.Done()) {
    std::unique_ptr<Data> rows;
    const int n = AboutFile(file.Name(), nullptr, [&] { return source.ReadRows(o.stretch, rows); });
    if (n == 0) continue;
    const std::unique_ptr<Data> result = AboutFile(file.Name(), nullptr, [&] { return recaller.Run(*rows); });
    for (int r = 0; r < n; ++r) {
      const int row = source.Kept()[static_cast<std::size_t>(r)];
      writer.Fields(source.Rows(), row);
      result->GetOutputRow(r, outputs);
      for (std::size_t t = 0; t < plan.Targets().size(); ++t) {
        const CsvVariable& target = plan.Targets()[t];
        const double* first = outputs.data() + plan.FirstOutput(static_cast<int>(t));
        if (target.kind == CsvKind::Numeric) {
          writer.Number(*first);
          AboutFile(file.Name(), nullptr, [&] { score.Add(source.Rows(), row, t, 0, *first); });
          continue;
        }
        const int classes = static_cast<int>(target.categories.size());
        const int best = static_cast<int>(std::max_element(first, first + classes) - first);
        writer.Field(target.categories[static_cast<std::size_t>(best)]);
        if (o.scores)
          for (int k = 0; k < classes; ++k) writer.Number(first[k]);
        AboutFile(file.Name(), nullptr, [&] { score.Add(source.Rows(), row, t, best, 0.0); });
      }
      writer.EndRow();
    }
    // Whoever reads the pipe gets each stretch as soon as it is done.
    if (o.output == "-") {
      flush();
      out.Stream().flush();
    }
    done += n;
    progress.Update(done);
  }
  flush();
  out.Commit();

  std::string summary = "recalled " + std::to_string(done) + (done == 1 ? " row" : " rows");
  if (source.Dropped() > 0) summary += " (" + std::to_string(source.Dropped()) + " with a missing value dropped)";
  std::cerr << summary + score.Summary() << '\n' << score.Confusions();
  return 0;
}

int Recall(const RecallOptions& o) {
  Recaller recaller(o.network, o.threads);
  auto file = std::make_unique<InputFile>(o.data);
  if (IsCsvInput(*file, o.data, o.files)) return RecallCsv(o, recaller, *file);
  if (o.scores || o.files.noHeader) throw CommandError("--scores and --no-header are for CSV files");
  DataSetInput input(std::move(file));
  const DataSetHeader& header = input.Header();
  if (header.inputs < recaller.Inputs()) {
    throw CommandError(input.Name() + ": the data set has " + std::to_string(header.inputs) +
                       " input columns where the network reads " + std::to_string(recaller.Inputs()));
  }
  // The network would answer NaN: such a row has no recall to write.
  input.RefuseNaNInputs(recaller.Inputs());
  const bool withErrors = header.expectedOutputs > 0;
  if (withErrors && header.expectedOutputs != recaller.Outputs()) {
    throw CommandError(input.Name() + ": the data set has " + std::to_string(header.expectedOutputs) +
                       " expected outputs where the network has " + std::to_string(recaller.Outputs()));
  }

  OutputFile out(o.output);
  CheckWritten(WriteDataSetHeader(out.Stream(), static_cast<int>(header.inputs),
                                  static_cast<int>(header.expectedOutputs), recaller.Outputs(),
                                  withErrors ? recaller.Outputs() : 0, static_cast<int>(header.rows)),
               out);
  TErrorRMSObj rms(recaller.Outputs());
  OneHotScore classes(recaller.Outputs());
  Progress progress(header.rows);
  std::int64_t done = 0;
  do {
    std::unique_ptr<Data> rows;
    const int n = input.Read(o.stretch, rows);
    if (n == 0) continue;
    if (rows == nullptr) throw CommandError(input.Name() + ": the data set has no inputs");
    const std::unique_ptr<Data> result = AboutFile(input.Name(), nullptr, [&] { return recaller.Run(*rows); });
    const std::unique_ptr<Data> second = Generated(*rows, *result, withErrors, rms, classes);
    CheckWritten(AppendDataRows(out.Stream(), rows.get(), second.get()), out);
    // Whoever reads the pipe gets each stretch as soon as it is done.
    if (o.output == "-") out.Stream().flush();
    done += n;
    progress.Update(done);
  } while (input.RowsLeft() > 0);
  CheckWritten(WriteDataSetTrailer(out.Stream()), out);
  out.Commit();

  std::string summary = "recalled " + std::to_string(done) + (done == 1 ? " row" : " rows");
  if (withErrors) summary += ", RMS error " + FormatGeneral(rms.Result(), 6);
  if (classes.Classes()) {
    const ClassTarget named = NamedClasses(o, recaller);
    std::cerr << summary << ", " << AccuracyText(named, classes.Table()) << '\n'
              << ConfusionText(named, classes.Table());
  } else {
    std::cerr << summary << '\n';
  }
  return 0;
}

}  // namespace

Action SetupRecall(CLI::App& command) {
  auto o = std::make_shared<RecallOptions>();
  command.add_option("NET", o->network, "Mirk or MLP network file")->required()->type_name("");
  command.add_option("DATA", o->data, "Data set file to recall ('-': standard input)")->required()->type_name("");
  command
      .add_option("-o,--output", o->output, "File to write, of DATA's kind ('-': standard output, the default)")
      ->type_name("OUT");
  command
      .add_option("--stretch", o->stretch,
                  "Rows read, recalled and written at a time (default " + std::to_string(kDefaultStretch) + ")")
      ->check(CLI::Range(1, 1 << 20))
      ->type_name("N");
  command.add_option("--labels", o->labels, "Label file naming the network's columns (default: the one beside NET)")
      ->type_name("FILE");
  command.add_flag("--scores", o->scores, "CSV: also one score_CLASS column per class, the network's output");
  AddThreadsOption(command, o->threads);
  AddDataFileOptions(command, o->files, true);
  command.footer(
      "Each row's inputs go through the network; the file written holds the rows as read\n"
      "(inputs, expected outputs or labels), then the generated outputs and, when the data\n"
      "has expected outputs, the errors: expected minus generated. The RMS error over all\n"
      "rows and outputs goes to standard error; when every row's expected outputs are one-hot\n"
      "(classes), also the accuracy of the largest output and a confusion table (rows: the\n"
      "class expected, columns: the class recalled). The rows pass a stretch at a time: memory\n"
      "holds one stretch of N rows (4096 by default) whatever the file's size, and output\n"
      "follows input a stretch at a time, so pieces of a split data set recalled one by one\n"
      "give the rows of one run. A terminal on standard error shows progress after a second.\n"
      "A CSV file (.csv, .tsv, --format csv, or standard input that does not open with '[')\n"
      "is written back as CSV: its rows as read, then predicted_NAME for each target the\n"
      "network learnt (the class for a class target). Columns are found by the names in the\n"
      "label file beside NET, in any order; other columns pass through. When the file has\n"
      "the target columns, the RMSE (in the targets' units) or the accuracy and a confusion\n"
      "table of each class target go to standard error.");
  return [o] { return Recall(*o); };
}

}  // namespace mirk::tool
