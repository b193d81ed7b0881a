// A bounded formatter in the manner of printf.
//
// It has the flags "-+ #0", width and precision, the modifiers hh, h, l (32 bits) and ll, and the
// conversions c, s, d, i, u, o, x, X and p. %ls and %lc take UTF-16 and write UTF-8; their width
// and precision count bytes, and %ls reads no further than its precision needs. Any other
// conversion ends the output.
#pragma once

#include <cstdarg>
#include <cstdint>

// Returns the length of the complete output. Stores as much as fits in `size` bytes with a
// terminating NUL, never a part of a converted character, and nothing when `size` is 0.
int stub_vsnprintf(char* buf, uint32_t size, const char* fmt, va_list args);

int stub_snprintf(char* buf, uint32_t size, const char* fmt, ...);
