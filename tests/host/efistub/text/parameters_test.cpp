/*
 * Checks how the stub splits a command line into names and values and how it finds an item in a
 * comma-separated list.
 */
#include "efistub/text/parameters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Parameters, SplitIntoNameAndValue) {
  const struct {
    const char* text;
    const char* name;
    const char* value;
    const char* rest;
  } cases[] = {
      {"a \t\v\f\r\n\xA0z", "a", nullptr, "z"},
      {"a=b=c d", "a", "b=c", "d"},
      {"a= ", "a", "", ""},
      {"=x", "=x", nullptr, ""},
      {"=x=y", "=x", "y", ""},
      {R"("a b" c)", "a b", nullptr, "c"},
      {R"("a=b c" d)", "a", "b c", "d"},
      {R"(name="x y" z)", "name", "x y", "z"},
      {R"("a b"=c)", R"(a b")", "c", ""},
      {R"(a=x"y z" w)", "a", R"(x"y z")", "w"},
      {R"(a="b c)", "a", "b c", ""},
      {R"(a=")", "a", "", ""},
      {R"(")", "", nullptr, ""},
  };
  for (const auto& parameter : cases) {
    SCOPED_TRACE(parameter.text);
    // The splitter writes into its text, so it gets a copy with the terminator included.
    std::vector<char> text(parameter.text, parameter.text + std::strlen(parameter.text) + 1);
    const char* name = "unset";
    const char* value = "unset";
    EXPECT_STREQ(split_next_param(text.data(), &name, &value), parameter.rest);
    EXPECT_STREQ(name, parameter.name);
    EXPECT_STREQ(value, parameter.value);
  }
}

TEST(Parameters, ListItemsMatchWhole) {
  for (const char* list : {"ab", "x,ab", "ab,x", "abc,,ab,"}) {
    EXPECT_TRUE(option_in_list(list, "ab")) << list;
  }
  // Spaces and letter case count, so " ab" and "AB" are different items.
  for (const char* list : {"", ",", "a", "abc", "xab", "x, ab", "AB"}) {
    EXPECT_FALSE(option_in_list(list, "ab")) << list;
  }
}

}  // namespace
