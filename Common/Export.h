// MIRK_API marks the library's interface. A shared library is built with
// hidden symbols, so that only what carries the mark is exported; in a
// static library the mark changes nothing.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define MIRK_API __attribute__((visibility("default")))
#else
#define MIRK_API
#endif
