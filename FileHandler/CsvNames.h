// The names a network learnt from a CSV file keeps in its label set, and
// the column plan (FileHandler/CsvPlan.h) they stand for again, so that a
// network reads the columns it was trained on by name.
//
// In the label set, as tokens (FileHandler/NameCodec.h): each input is
// named by its column; a categorical input's conditions by its categories
// in code order (its centres frozen at the codes, IsCategoricalInput); a
// numeric target's output by its column; a class target's outputs by
// ClassOutputName(column, class), one per class in class order. The other
// membership functions get readable names by sorted centre
// (ReadableLabels). The label file format is in doc/LabelFile.md.
#pragma once

#include <memory>

#include "Common/Export.h"
#include "FileHandler/CsvPlan.h"
#include "Mirk/RuleExtraction/TMirkLabel.h"

namespace mirk {

class TMirk;

// The label set of a network trained through the plan. The network must
// have the plan's inputs and outputs, and a categorical input one
// membership function per category (TException "The network does not fit
// the plan", "Bad Parameter", where "PlanLabels"); a name EncodeName
// refuses is refused as it does.
MIRK_API std::unique_ptr<TMirkLabel> PlanLabels(const TCsvPlan& plan, const TMirk& network);

// The plan a network's label set (tokens, fitting the network) stands for:
// inputs by their decoded names, categorical where IsCategoricalInput says
// so, with the decoded condition names as categories; consecutive outputs
// with the class mark and the same column make one class target, any
// other output a numeric target. Categories or classes that all read as
// numbers match by value ("1" and "1.0" are one). The plan is not bound.
// Names the plan refuses (the same column twice) are refused as it does.
MIRK_API TCsvPlan PlanFromLabels(const TMirkLabel& labels, const TMirk& network);

}  // namespace mirk
