// mirk recall NET DATA [-o OUT]: every row of a data set file through a
// Mirk network (or a perceptron), written as a data set file with the
// generated outputs and, where the data has expected outputs, their errors.
// The rows pass a stretch at a time, so memory holds one stretch whatever
// the file's size, and standard input and output work as pipes.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Common/NumberText.h"
#include "DataObject/Data.h"
#include "FileHandler/Filer.h"
#include "Mirk/TMirk.h"
#include "MirkTool/CommandError.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/OutputFile.h"
#include "MirkTool/Subcommand.h"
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
};

// The network's outputs for the rows of a stretch, through the library's
// block recall.
class Recaller {
 public:
  explicit Recaller(const std::string& path) : network_(LoadAnyNetwork(path)) {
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

  std::unique_ptr<Data> Run(Data& rows) {
    std::unique_ptr<Data> result;
    if (mirk_ != nullptr) {
      mirk_->RecallOutputOnly(&rows, result);
    } else {
      mlp_->RecallOutputOnly(&rows, result);
    }
    return result;
  }

 private:
  std::unique_ptr<TBasicNetwork> network_;
  TMirk* mirk_ = nullptr;
  TMLPNetwork* mlp_ = nullptr;
  int inputs_ = 0;
  int outputs_ = 0;
};

// "N of M rows" on a terminal once the job has run for a second; the line
// is rewritten in place and wiped at the end.
class Progress {
 public:
  explicit Progress(std::int64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
  void Update(std::int64_t done) {
    if (!shown_) return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    drawn_ = true;
    std::cerr << "\rmirk recall: " << done << " of " << total_ << " rows (" << done * 100 / total_ << "%)"
              << std::flush;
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

// The second object of a stretch: the generated outputs and, when the rows
// have expected outputs, the errors (expected minus generated), whose
// squares go to rms.
std::unique_ptr<Data> Generated(Data& rows, const Data& result, bool withErrors, TErrorRMSObj& rms) {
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
    }
    second->AppendRow(generated, error);
  }
  return second;
}

int Recall(const RecallOptions& o) {
  Recaller recaller(o.network);
  DataSetInput input(o.data);
  const DataSetHeader& header = input.Header();
  if (header.inputs < recaller.Inputs()) {
    throw CommandError(input.Name() + ": the data set has " + std::to_string(header.inputs) +
                       " input columns where the network reads " + std::to_string(recaller.Inputs()));
  }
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
  Progress progress(header.rows);
  std::int64_t done = 0;
  do {
    std::unique_ptr<Data> rows;
    const int n = input.Read(o.stretch, rows);
    if (n == 0) continue;
    if (rows == nullptr) throw CommandError(input.Name() + ": the data set has no inputs");
    const std::unique_ptr<Data> result = AboutFile(input.Name(), nullptr, [&] { return recaller.Run(*rows); });
    const std::unique_ptr<Data> second = Generated(*rows, *result, withErrors, rms);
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
  std::cerr << summary << '\n';
  return 0;
}

}  // namespace

Action SetupRecall(CLI::App& command) {
  auto o = std::make_shared<RecallOptions>();
  command.add_option("NET", o->network, "Mirk or MLP network file")->required()->type_name("");
  command.add_option("DATA", o->data, "Data set file to recall ('-': standard input)")->required()->type_name("");
  command
      .add_option("-o,--output", o->output, "Data set file to write ('-': standard output, the default)")
      ->type_name("OUT");
  command
      .add_option("--stretch", o->stretch,
                  "Rows read, recalled and written at a time (default " + std::to_string(kDefaultStretch) + ")")
      ->check(CLI::Range(1, 1 << 20))
      ->type_name("N");
  command.footer(
      "Each row's inputs go through the network; the file written holds the rows as read\n"
      "(inputs, expected outputs or labels), then the generated outputs and, when the data\n"
      "has expected outputs, the errors: expected minus generated. The RMS error over all\n"
      "rows and outputs goes to standard error. The rows pass a stretch at a time: memory\n"
      "holds one stretch of N rows (4096 by default) whatever the file's size, and output\n"
      "follows input a stretch at a time, so pieces of a split data set recalled one by one\n"
      "give the rows of one run. A terminal on standard error shows progress after a second.");
  return [o] { return Recall(*o); };
}

}  // namespace mirk::tool
