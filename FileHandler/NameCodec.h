// Names of columns, classes and categories as tokens of the structured
// text, so that a label file keeps them whole: "sepal length (cm)" is
// stored as sepal%20length%20(cm) and shown decoded wherever a user reads
// it. The label file's reader and writer are unchanged; they see tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Common/Export.h"

namespace mirk {

// The longest token a name may become. A label file is read by readers of
// the bracketed syntax that assemble a token in 1024 characters, the last
// one ending the text.
inline constexpr std::size_t kMaxNameToken = 1023;

// Percent-encodes (%XX, upper-case hex) every byte outside 0x21-0x7E and
// the bytes , % [ ] / * = < >; every other byte stands for itself. Throws
// TException (category "Bad Parameter", where "EncodeName") for an empty
// name ("Empty name: a column, class or category needs one") and for one
// whose token would pass kMaxNameToken (`Name "..." is too long for a
// label file: N bytes encoded, at most 1023`).
MIRK_API std::string EncodeName(std::string_view name);

// The name a token stands for: each %XX (either case of hex) becomes its
// byte; a % not followed by two hex digits stands for itself, so names
// written by hand ("50%") and the default labels read as they are.
// DecodeName(EncodeName(n)) == n for every name EncodeName takes.
MIRK_API std::string DecodeName(std::string_view token);

// A class target has one output per class, named by the token
// EncodeName(column) + "%3d" + EncodeName(className): it decodes to
// "species=setosa", and since EncodeName writes upper-case hex only, the
// lower-case "%3d" marks the join unambiguously. Refusals as EncodeName's,
// the whole token held to kMaxNameToken.
MIRK_API std::string ClassOutputName(std::string_view column, std::string_view className);

// The column and class of a class output's token, decoded; false (and the
// two left alone) for a token without the mark, such as a numeric target's.
MIRK_API bool SplitClassOutputName(std::string_view token, std::string& column, std::string& className);

}  // namespace mirk
