// The string, memory and division routines as built for ARM, against the host's own.
#include <gmock/gmock.h>

#include <cstring>

#include "tests/cpu/traced_cpu.h"

namespace {

constexpr uint32_t area = 0x10000;

// The linker drops the routines that nothing calls.
image image_with(const std::vector<std::string>& routines) {
  command keep;
  for (const std::string& routine : routines) {
    // An undefined symbol of this name makes the linker keep the routine that defines it.
    keep.push_back("--undefined=" + routine);
  }
  return wrap_kernel({1}, keep);
}

// C fixes only the sign of a comparison's result, so the ARM routine and the host may return
// different numbers.
int sign(int value) { return (value > 0 ? 1 : 0) - (value < 0 ? 1 : 0); }

TEST(Runtime, MovesAndFillsAtEveryAlignmentAndOverlap) {
  const image wrapped = image_with({"memcpy", "memmove", "memset"});
  traced_cpu cpu(wrapped, 0x40000000);
  const bytes original = sample_data(96);
  for (const uint32_t size : {0, 1, 3, 4, 7, 21}) {
    for (uint32_t from = 4; from < 8; ++from) {
      // Targets 0 to 9 lie on both sides of the source or on it, so overlapping copies run in both
      // directions. From 48 on the target is clear of the source, which ends at 28 at the latest,
      // and memcpy may be used.
      for (const uint32_t to : {0, 1, 2, 3, 4, 8, 9, 48, 49, 50, 51}) {
        SCOPED_TRACE(format("%u bytes from %u to %u", size, from, to));
        bytes expected = original;
        cpu.write(area, original);
        std::memmove(&expected[to], &expected[from], size);
        EXPECT_EQ(cpu.call(to >= 48 ? "memcpy" : "memmove", {area + to, area + from, size}),
                  area + to);
        std::memset(&expected[64 + from], 0xAB, size);
        // Only the low byte of 0x1AB may be stored. The fill can cover the end of the bytes just
        // copied, so expected is changed in the same order.
        EXPECT_EQ(cpu.call("memset", {area + 64 + from, 0x1AB, size}), area + 64 + from);
        // Comparing the whole area also catches bytes written outside the target.
        ASSERT_EQ(cpu.read(area, original.size()), expected);
      }
    }
  }
}

TEST(Runtime, ComparesAndSearchesStrings) {
  const image wrapped = image_with({"memcmp", "memchr", "strlen", "strnlen", "strcmp", "strncmp",
                                    "strchr", "strrchr", "strstr"});
  traced_cpu cpu(wrapped, 0x40000000);
  // The array pads each text with zeros to 8 bytes. \xE9 is above 0x7F, so it sorts wrongly if
  // bytes are compared as signed.
  const char texts[][8] = {"", "a", "ab", "aab", "abab", "b", "a\xE9"};
  for (const char* left : texts) {
    for (const char* right : texts) {
      SCOPED_TRACE(format("'%s' and '%s'", left, right));
      const uint32_t other = area + 8;
      cpu.write(area, bytes(left, left + 8) + bytes(right, right + 8));
      // Turns the host's pointer into the matching address in the modelled memory, and null into
      // 0.
      const auto place = [&](const void* found) {
        return found == nullptr ? 0 : area + (static_cast<const char*>(found) - left);
      };
      const auto order = [&](const char* routine) {
        return sign(int(cpu.call(routine, {area, other, 2})));
      };
      // For an empty right text this is 0, and the searches then look for the terminator.
      const uint8_t first = right[0];
      EXPECT_EQ(cpu.call("strlen", {area}), std::strlen(left));
      EXPECT_EQ(cpu.call("strnlen", {area, 2}), strnlen(left, 2));
      EXPECT_EQ(order("memcmp"), sign(std::memcmp(left, right, 2)));
      EXPECT_EQ(order("strcmp"), sign(std::strcmp(left, right)));
      EXPECT_EQ(order("strncmp"), sign(std::strncmp(left, right, 2)));
      EXPECT_EQ(cpu.call("memchr", {area, first, 2}), place(std::memchr(left, first, 2)));
      EXPECT_EQ(cpu.call("strchr", {area, first}), place(std::strchr(left, first)));
      EXPECT_EQ(cpu.call("strrchr", {area, first}), place(std::strrchr(left, first)));
      EXPECT_EQ(cpu.call("strstr", {area, other}), place(std::strstr(left, right)));
    }
  }
}

TEST(Runtime, DividesAndHaltsOnAZeroDivisor) {
  const image wrapped =
      image_with({"__aeabi_uidiv", "__aeabi_uidivmod", "__aeabi_idiv", "__aeabi_idivmod"});
  traced_cpu cpu(wrapped, 0x40000000);
  const uint32_t values[] = {1, 7, 48, 1000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF9, 0xFFFFFFFF};
  for (const uint32_t a : values) {
    for (const uint32_t b : values) {
      SCOPED_TRACE(format("0x%x by 0x%x", a, b));
      EXPECT_EQ(cpu.call("__aeabi_uidiv", {a, b}), a / b);
      cpu.call("__aeabi_uidivmod", {a, b});
      EXPECT_THAT(cpu.regs({0, 1}), testing::ElementsAre(a / b, a % b));

      // 64 bits are needed for 0x80000000 by 0xffffffff: -2^31 / -1 is 2^31, which overflows an
      // int32_t but is 0x80000000 once cut to 32 bits.
      const auto quotient = uint32_t(int64_t{int32_t(a)} / int32_t(b));
      EXPECT_EQ(cpu.call("__aeabi_idiv", {a, b}), quotient);
      cpu.call("__aeabi_idivmod", {a, b});
      // Unsigned arithmetic wraps to the right remainder for negative values too: -7 by 48 gives
      // quotient 0 and remainder 0xfffffff9.
      EXPECT_THAT(cpu.regs({0, 1}), testing::ElementsAre(quotient, a - quotient * b));
    }
  }

  // The division never returns, so the run ends at halt_processor, where r0 points at the message
  // of 25 characters and its terminator.
  cpu.set_reg(1, 0);
  cpu.run(cpu.at("__aeabi_idiv"), cpu.at("halt_processor"));
  EXPECT_EQ(cpu.read(cpu.reg(0), 26), bytes_of("Attempting division by 0!") + bytes{0});
}

}  // namespace
