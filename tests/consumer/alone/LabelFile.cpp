// FileHandler/LabelFile.h alone: the label set it hands out can be used.
#include "FileHandler/LabelFile.h"

#include <istream>
#include <memory>

int InputsNamed(std::istream& in) {
  std::unique_ptr<mirk::TMirkLabel> labels;
  mirk::ReadLabels(in, labels);
  return labels->GetNumInputs();
}
