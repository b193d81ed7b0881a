#include "efistub/text/parameters.h"

#include <cstring>

#include "efistub/text/char_classes.h"

char* split_next_param(char* text, const char** name, const char** value) {
  bool drop_closing_quote = *text == '"';
  char* const start = drop_closing_quote ? text + 1 : text;

  char* equals = nullptr;
  char* end = start;
  for (bool in_quotes = drop_closing_quote; *end != '\0' && (in_quotes || !is_blank(*end)); ++end) {
    if (*end == '"') {
      in_quotes = !in_quotes;
    } else if (*end == '=' && equals == nullptr && end != start) {
      equals = end;
    }
  }

  *name = start;
  *value = nullptr;
  if (equals != nullptr) {
    *equals = '\0';
    const bool value_is_quoted = equals[1] == '"';
    *value = equals + (value_is_quoted ? 2 : 1);
    drop_closing_quote |= value_is_quoted;
  }
  if (drop_closing_quote && end != start && end[-1] == '"') {
    end[-1] = '\0';
  }
  if (*end != '\0') {
    *end++ = '\0';
  }
  return skip_whitespace(end);
}

bool has_prefix(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool take_prefix(const char*& text, const char* prefix) {
  if (!has_prefix(text, prefix)) {
    return false;
  }
  text += strlen(prefix);
  return true;
}

bool first_item_is(const char* list, const char* item) {
  return take_prefix(list, item) && ends_item(list);
}

const char* skip_item(const char* list) {
  while (!ends_item(list)) {
    ++list;
  }
  return *list == ',' ? list + 1 : list;
}

bool option_in_list(const char* list, const char* item) {
  for (; *list != '\0'; list = skip_item(list)) {
    if (first_item_is(list, item)) {
      return true;
    }
  }
  return false;
}
