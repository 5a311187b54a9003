// FileHandler/TFuzzyMFFiler.h alone: the MF list it hands out can be used.
#include "FileHandler/TFuzzyMFFiler.h"

#include <istream>
#include <memory>

int SetsIn(std::istream& in) {
  std::unique_ptr<mirk::TMFSetList> list;
  mirk::TFuzzyMFFiler().LoadMFList(in, list);
  return list->GetVariablesRepresented() + list->GetMFSet(0)->GetNumberOfMF();
}
