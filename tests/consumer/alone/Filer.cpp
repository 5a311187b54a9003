// FileHandler/Filer.h alone: the data sets, label lists and structures it
// hands out can be used.
#include "FileHandler/Filer.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

std::string Describe(mirk::ScratchBuffer& buffer, std::istream& in) {
  std::unique_ptr<mirk::Data> first, second;
  mirk::LoadDataSets(buffer, "x.data", first, second);
  std::int64_t offset = 0;
  mirk::LoadDataSetsRows(buffer, "x.data", offset, 10, first, second);
  mirk::TDataSetReader reader(buffer, in);
  reader.ReadRows(10, first, second);
  const mirk::TLabelList labels = mirk::ReadLabelList(buffer, in);
  return mirk::IdentifyFile(buffer, "x.data")->ToText() + std::to_string(first->GetNumRows() + labels.Count());
}
