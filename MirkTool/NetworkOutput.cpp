/*
 * Writes the network, then its label file unless the output is in place or has no label path; both
 * are finished before either is committed.
 */
#include "MirkTool/NetworkOutput.h"

#include <memory>

#include "FileHandler/LabelFile.h"
#include "FileHandler/NetworkWriter.h"
#include "FileHandler/ParseTools.h"
#include "MirkTool/Inputs.h"
#include "MirkTool/OutputFile.h"

namespace mirk::tool {

void WriteNetworkWithLabels(const std::string& path, TMirk& network, const TMirkLabel& labels) {
  OutputFile out(path);
  ScratchBuffer scratch;
  WriteNetwork(scratch, out.Stream(), network);
  const std::string labelPath = out.InPlace() ? std::string() : LabelPathFor(path);
  if (labelPath.empty()) {
    out.Commit();
    return;
  }
  OutputFile labelOut(labelPath);
  WriteLabels(labelOut.Stream(), labels);
  // Finishing both first means a failed label write leaves the old network unreplaced.
  out.Finish();
  labelOut.Finish();
  out.Commit();
  labelOut.Commit();
}

}  // namespace mirk::tool
