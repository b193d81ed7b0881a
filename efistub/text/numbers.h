// Number readers. None skips blanks or fails: an absent number reads as 0, a large one wraps.
// Where there is an `end`, it may be null, and receives the first position that was not read.
#pragma once

#include <cstdint>

// `base` is 2 to 16, or 0 to let a leading "0x" or "0" choose 16 or 8 instead of 10.
uint64_t text_to_u64(const char* text, const char** end, uint32_t base);

// The same, with an optional "-".
int32_t text_to_s32(const char* text, const char** end, uint32_t base);

enum int_option : int {
  no_number = 0,
  last_number = 1,
  number_and_comma = 2,  // the comma has been read
  start_of_range = 3,    // the "-" has not
};

// Reads one integer into `value`, which may be null, and moves `position` on.
int_option get_int_option(const char** position, int32_t* value);

// Reads a list such as "1,3-5,9" into values[1] and on, and how many were stored into values[0].
// With a capacity of 0 it only counts. Returns the position at which it stopped.
const char* get_int_options(const char* text, uint32_t capacity, int32_t* values);

// Reads a number with an optional binary suffix: K, M, G, T, P or E, in either case.
uint64_t parse_size(const char* text, const char** end);
