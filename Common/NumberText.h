// Number texts as the system's files and messages use them: parsing with the
// leading-prefix semantics of "%ld" and "%lf", formatting as "%ld", "%.*f" and
// "%.*g" would, for values of any magnitude.
#pragma once

#include <string>
#include <string_view>

#include "Common/Export.h"

namespace mirk {

// Converts the longest leading number after optional white space; trailing
// text is ignored. False when no digit converts. Out-of-range integers clamp
// to the long range; out-of-range reals become infinities or zero.
MIRK_API bool ParseLongPrefix(std::string_view text, long& out) noexcept;
MIRK_API bool ParseDoublePrefix(std::string_view text, double& out) noexcept;
// The whole text is one decimal number: an optional sign, then digits with
// an optional point and exponent, or "inf", "infinity" or "nan" in any
// case; no blanks, no hexadecimal. Out-of-range values as above.
MIRK_API bool ParseDoubleWhole(std::string_view text, double& out) noexcept;

MIRK_API void AppendLong(std::string& out, long value);
MIRK_API void AppendFixed(std::string& out, double value, int decimals);
MIRK_API void AppendGeneral(std::string& out, double value, int significant);
// AppendGeneral, except that a value so near the largest double that its
// text would read back as an infinity gets 17 digits (which read back
// exactly).
// The shortest text that reads back as the same double ("1.5", "1e+100").
MIRK_API void AppendShortest(std::string& out, double value);
MIRK_API void AppendGeneralFinite(std::string& out, double value, int significant);

MIRK_API std::string FormatLong(long value);
MIRK_API std::string FormatFixed(double value, int decimals);
MIRK_API std::string FormatGeneral(double value, int significant);

}  // namespace mirk
