// A first program with the library: load the fan controller of fan.mirk,
// show its structure, evaluate it, change a weight, save the network and
// load it again.
//
//   FanWalkthrough [NETWORK [SAVED]]
//
// NETWORK defaults to examples/fan.mirk, SAVED to fan-edited.mirk in the
// temporary folder. Exits 0 when the network read back computes what the
// edited one did.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "FileHandler/NetworkFile.h"
#include "FileHandler/NetworkWriter.h"
#include "Mirk/TMirk.h"

namespace {

// LoadNetwork reads any network the file describes; this program needs a
// Mirk network.
std::unique_ptr<mirk::TMirk> LoadMirk(const std::string& path) {
  mirk::ScratchBuffer buffer;
  std::unique_ptr<mirk::TBasicNetwork> network = mirk::LoadNetwork(buffer, path);
  if (dynamic_cast<mirk::TMirk*>(network.get()) == nullptr) {
    throw std::runtime_error(path + " holds a network of type " + network->GetNetworkNType());
  }
  return std::unique_ptr<mirk::TMirk>(static_cast<mirk::TMirk*>(network.release()));
}

// Inputs and output are scaled to [0, 1].
double FanSpeed(mirk::TMirk& network, double temperature, double humidity) {
  const double inputs[] = {temperature, humidity};
  double speed[1];
  network.Recall(inputs, speed);
  return speed[0];
}

std::string Counts(const std::vector<int>& counts) {
  std::string text;
  for (int n : counts) {
    if (!text.empty()) text += ' ';
    text += std::to_string(n);
  }
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string source = argc > 1 ? argv[1] : "examples/fan.mirk";
  const std::string saved =
      argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "fan-edited.mirk").string();
  try {
    std::unique_ptr<mirk::TMirk> network = LoadMirk(source);

    int inputs, conditions, rules, actions, outputs;
    std::vector<int> inputMF, outputMF;
    network->GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
    std::cout << inputs << " inputs with " << Counts(inputMF) << " membership functions, " << rules
              << " rules, " << outputs << " output with " << Counts(outputMF) << "\n";

    const struct {
      const char* name;
      double temperature, humidity;
    } weather[] = {{"cold, dry", 0.1, 0.2}, {"mild, humid", 0.5, 0.8}, {"hot, mild", 0.9, 0.5}};
    for (const auto& w : weather) {
      std::printf("%-12s fan speed %.3f\n", w.name, FanSpeed(*network, w.temperature, w.humidity));
    }

    // Weight layer 4 holds the centres of the actions: move "fast" (action
    // 2 of output 0) down to 0.8.
    double fast = 0;
    network->GetWeightValue(4, 2, 0, fast);
    network->SetWeightValue(4, 2, 0, 0.8);
    const double edited = FanSpeed(*network, 0.9, 0.5);
    std::printf("fast at 0.800 instead of %.3f: hot, mild gives %.3f\n", fast, edited);

    mirk::ScratchBuffer buffer;
    mirk::SaveNetwork(buffer, saved, *network);
    std::unique_ptr<mirk::TMirk> reloaded = LoadMirk(saved);
    const double again = FanSpeed(*reloaded, 0.9, 0.5);
    std::printf("saved to %s and read back: %.3f\n", saved.c_str(), again);
    // The file keeps 15 significant digits of each weight.
    return std::fabs(again - edited) < 1e-12 ? 0 : 1;
  } catch (const mirk::FileTools::Error& e) {
    // A file error names the file it opened, and a format error the line.
    std::cerr << "FanWalkthrough: " << e.GetFileName();
    if (e.GetLine() > 0) std::cerr << ':' << e.GetLine();
    std::cerr << ": " << e.GetMessage() << '\n';
    return 1;
  } catch (const std::exception& e) {
    // TException and FileTools::Error are std::exceptions; what() is the
    // message (with the file's place, for a file error that knows it).
    std::cerr << "FanWalkthrough: " << e.what() << '\n';
    return 1;
  }
}
