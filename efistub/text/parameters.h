// The syntax of a command line: parameters name[=value] between blanks, and comma lists.
#pragma once

// Cuts the parameter at `text`, which is not a blank, out of the writable command line. Double
// quotes group blanks, and are dropped around the whole parameter or its value. `value` becomes
// null when there is none. Returns the start of the next parameter, or the final NUL.
char* split_next_param(char* text, const char** name, const char** value);

bool has_prefix(const char* text, const char* prefix);

// Steps over `prefix` when `text` begins with it.
bool take_prefix(const char*& text, const char* prefix);

// Whether `position` is at the end of a list's item.
inline bool ends_item(const char* position) { return *position == ',' || *position == '\0'; }

// Whether the first item of `list` is exactly `item`.
bool first_item_is(const char* list, const char* item);

// The list without its first item.
const char* skip_item(const char* list);

bool option_in_list(const char* list, const char* item);
