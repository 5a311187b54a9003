// DataObject/Data.h alone: the copy it hands out can be used.
#include "DataObject/Data.h"

int RowsOfCopy(const mirk::Data& data) { return data.Clone()->GetNumRows(); }
