/*
 * Covers the stub's number readers, from single integers up to lists with ranges and sizes with a
 * suffix. Each test compares the value and also the position where reading stopped, since callers
 * continue from there.
 */
#include "efistub/text/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(Numbers, AreReadUpToTheFirstByteThatIsNoDigit) {
  const struct {
    const char* text;
    uint32_t base;
    uint64_t number;
    const char* rest;
  } cases[] = {
      {"0x1F", 0, 31, ""},  {"0x", 0, 0, "x"},   {"0xg", 0, 0, "xg"},
      {"017", 0, 15, ""},   {"019", 0, 1, "9"},  {"19a", 0, 19, "a"},
      {"0X1f", 16, 31, ""}, {"0x", 16, 0, ""},   {"0x1", 10, 0, "x1"},
      {"ff", 10, 0, "ff"},  {"1012", 2, 5, "2"}, {" 5", 10, 0, " 5"},
      {"-5", 10, 0, "-5"},  {"", 0, 0, ""},      {"18446744073709551617", 10, 1, ""},
  };
  for (const auto& reading : cases) {
    const char* end = nullptr;
    EXPECT_EQ(text_to_u64(reading.text, &end, reading.base), reading.number) << reading.text;
    EXPECT_STREQ(end, reading.rest) << reading.text;
  }
  EXPECT_EQ(text_to_s32("-5", nullptr, 10), -5);
  EXPECT_EQ(text_to_s32("-0x80000000", nullptr, 0), INT32_MIN);
  // The low 32 bits, 0xFFFFFFFE, are taken as signed.
  EXPECT_EQ(text_to_s32("0x1FFFFFFFE", nullptr, 0), -2);
}

TEST(Numbers, OneOptionSaysWhatFollowsIt) {
  const struct {
    const char* text;
    int result;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"5,6", 2, 5, "6"}, {"5-9", 3, 5, "-9"}, {"-0x10 ", 1, -16, " "},   {"", 0, 77, ""},
      {"x", 0, 0, "x"},   {"-,", 0, 0, ","},   {nullptr, 0, 77, nullptr},
  };
  for (const auto& option : cases) {
    const char* position = option.text;
    int32_t value = 77;
    EXPECT_EQ(get_int_option(&position, &value), option.result) << option.text;
    EXPECT_EQ(value, option.value) << option.text;
    EXPECT_STREQ(position, option.rest) << option.text;
    position = option.text;
    EXPECT_EQ(get_int_option(&position, nullptr), option.result) << option.text;
  }
}

TEST(Numbers, ListsExpandRangesWithinTheCapacity) {
  const struct {
    const char* text;
    uint32_t capacity;
    std::vector<int32_t> values;
    const char* rest;
  } cases[] = {
      {"1,3-5,9 x", 10, {5, 1, 3, 4, 5, 9}, " x"},
      {"1,3-5,9", 0, {5}, ""},
      {"1,2,3", 3, {2, 1, 2}, "3"},
      {"1,3-100", 4, {3, 1, 3, 4}, "100"},
      {"-2--1,4-4", 10, {3, -2, -1, 4}, ""},
      {"1,5-3,7", 10, {1, 1}, "3,7"},
      {"-2147483648-2147483647", 3, {2, INT32_MIN, INT32_MIN + 1}, "2147483647"},
      {"1", 1, {0}, "1"},
      {"", 4, {0}, ""},
  };
  for (const auto& list : cases) {
    // The count is written even with a capacity of 0, so one element is needed.
    std::vector<int32_t> values(std::max(list.capacity, 1U));
    EXPECT_STREQ(get_int_options(list.text, list.capacity, values.data()), list.rest) << list.text;
    values.resize(list.values.size());
    EXPECT_EQ(values, list.values) << list.text;
  }
}

TEST(Numbers, SizesTakeOneSuffix) {
  // A suffix works in either case, and a second one is left unread. 17E is 2^64 + 2^60 and wraps
  // to 2^60.
  const std::tuple<const char*, uint64_t, const char*> cases[] = {
      {"4K", 4096, ""},       {"2mm", 2 << 20, "m"},  {"0x10G", 16ULL << 30, ""},
      {"1t", 1ULL << 40, ""}, {"1P", 1ULL << 50, ""}, {"17E", 1ULL << 60, ""},
      {"3x", 3, "x"},
  };
  for (const auto& [text, size, rest] : cases) {
    const char* end = nullptr;
    EXPECT_EQ(parse_size(text, &end), size) << text;
    EXPECT_STREQ(end, rest) << text;
  }
}

}  // namespace
