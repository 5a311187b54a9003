// KQmessage/KQML.h alone: the structures it hands out can be used.
#include "KQmessage/KQML.h"

#include <string>

std::string Texts() { return mirk::TKQstructure::Parse("(data :rows 3)")->ToText() + mirk::KQNewError("x")->ToText(); }
