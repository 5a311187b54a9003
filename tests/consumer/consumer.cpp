// consumer NETWORK: loads a Mirk network file with the installed library
// and prints its structure; a failure is one "consumer: " line and exit 1.
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "FileHandler/NetworkFile.h"
#include "Mirk/TMirk.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: consumer NETWORK\n";
    return 2;
  }
  try {
    mirk::ScratchBuffer buffer;
    const std::unique_ptr<mirk::TBasicNetwork> network = mirk::LoadNetwork(buffer, argv[1]);
    const auto& fuzzy = dynamic_cast<const mirk::TMirk&>(*network);
    int inputs, conditions, rules, actions, outputs;
    std::vector<int> inputMF, outputMF;
    fuzzy.GetStructure(inputs, conditions, inputMF, rules, actions, outputMF, outputs);
    std::cout << "inputs " << inputs << ", conditions " << conditions << ", rules " << rules << ", actions "
              << actions << ", outputs " << outputs << '\n';
    return 0;
  } catch (const std::exception& e) {
    // The library's errors must reach a plain std::exception handler, also
    // across a shared library.
    std::cerr << "consumer: " << e.what() << '\n';
    return 1;
  }
}
