/*
 * Gives validate_memory_start a guess and a device tree, and checks which start of memory comes
 * back. The helpers write nodes as source text, device_tree builds the blob, and `ram` places it
 * at an address that fits in 32 bits. The first test varies what the tree says; the second
 * damages, withholds or misaligns it, and there the guess has to survive.
 */
#include "boot/memory_start.h"

#include <gtest/gtest.h>

#include "tests/host/low_memory.h"
#include "tests/support/image.h"

namespace {

std::string cells(uint32_t address, uint32_t size) {
  return format("#address-cells = <%u>; #size-cells = <%u>;", address, size);
}

std::string memory(const std::string& properties, const std::string& name = "memory") {
  return name + " { device_type = \"memory\";" + properties + "};";
}

constexpr uint32_t guess = 0x80000000;
// Named `low`, so it counts through its device_type alone. It doesn't hold the guess, so a result
// of 0x40000000 shows that it was used.
const std::string elsewhere = memory("reg = <0x40000000 0x1000>;", "low");

TEST(MemoryStart, FollowsTheUsableRanges) {
  // A range that holds the guess keeps it: 0x7F000000 + 0x1000001 ends one byte past 0x80000000,
  // while a size of 0x1000000 ends right at it and gives 0x7F000000. Otherwise the lowest start
  // wins, rounded up to 2 MiB, so 0x40100000 becomes 0x40200000; 0xFFFFFFFF has no such multiple
  // left in 32 bits.
  const struct {
    std::string root;
    uint32_t expected;
  } cases[] = {
      {"", guess},
      {memory(""), guess},
      {elsewhere, 0x40000000},
      {elsewhere + memory("reg = <0x80000000 1>;"), guess},
      {memory("reg = <0x7F000000 0x1000001>;"), guess},
      {memory("reg = <0x7F000000 0x1000000>;"), 0x7F000000},
      {memory("reg = <0x40100000 0x1000>;"), 0x40200000},
      {memory("reg = <0 0x1000>;"), 0},
      {memory("reg = <0xFFFFFFFF 1>;"), guess},
      {memory("reg = <0x60000000 1 0x50000000 1 0x70000000 1>;"), 0x50000000},
      {memory("reg = <0x60000000 1>;") + "bus {" + elsewhere + "};", 0x40000000},
      {R"(device_type = "memory"; reg = <0x20000000 1>;)", 0x20000000},
      {memory("reg = <0x10000000 0 0x80000000 0 0x90000000 1>;"), 0x90000000},
      {memory("reg = <0x60000000 1 0x40000000>;"), 0x60000000},
      {memory("reg = <0x60000000 1 0x40000000>, [00 00 10];"), 0x60000000},
      {memory("kovra,usable-memory = <0x90000000 1>; reg = <0x80000000 1>;"), 0x90000000},
      {memory("kovra,usable-memory = <1>; reg = <0x90000000 1>;"), guess},

      {cells(2, 2) + memory("reg = <8 0x80000000 0 1  0 0x90000000 0 1>;"), 0x90000000},
      {cells(1, 2) + memory("reg = <0x40000000 1 0>;"), guess},
      {cells(1, 2) + memory("reg = <0x40000000 0xFFFFFFFF 0xFFFFFFFF>;"), guess},
      {cells(2, 1) + memory("reg = <0 0x40000000 1>;"), 0x40000000},
      {cells(3, 1) + memory("reg = <0 0 0x40000000 1>;"), guess},
      {cells(1, 0xFFFFFFFF) + elsewhere, guess},
      {cells(0, 1) + elsewhere, guess},
      {cells(1, 0) + elsewhere, guess},
      {cells(0, 0) + elsewhere, guess},
      {"#address-cells = [00 02];" + elsewhere, 0x40000000},
      {"#size-cells = <1 2>;" + elsewhere, 0x40000000},

      {R"(a { reg = <0x40000000 1>; };)", guess},
      {R"(a { device_type = "memory-controller"; reg = <0x40000000 1>; };)", guess},
      {R"(a { device_type = "mem"; reg = <0x40000000 1>; };)", guess},
      {R"(a { device_type = [6D 65 6D 6F 72 79]; reg = <0x40000000 1>; };)", guess},  // no NUL
  };
  low_memory ram;
  for (const auto& tree : cases) {
    EXPECT_EQ(validate_memory_start(guess, ram.place(device_tree(tree.root))), tree.expected)
        << tree.root;
  }
}

TEST(MemoryStart, KeepsTheGuessWithoutAReadableTree) {
  // The empty property `first` lends its length word to the damage. A property's header takes 12
  // bytes, so a length of -12 leads back to its own start, and -2 rounds up to 0 like an empty
  // one.
  const bytes tree = device_tree("first;" + elsewhere);
  const std::pair<const char*, bytes> cases[] = {
      {"boot tags", words_as_bytes({5, 0x54410001})},
      {"magic", with_tree_word(tree, 0, 0xD00DFE00)},
      {"version", with_tree_word(tree, 24, 99)},
      {"total size", with_tree_word(tree, 4, 0x40)},
      {"structure at an odd address", with_tree_word(tree, 8, 0x39)},
      {"a property that ends where it starts", with_tree_word(tree, first_property_length, -12)},
      {"a property shorter than empty", with_tree_word(tree, first_property_length, -2)},
  };
  low_memory ram;
  EXPECT_EQ(validate_memory_start(guess, 0), guess);
  for (const auto& [damage, data] : cases) {
    EXPECT_EQ(validate_memory_start(guess, ram.place(data)), guess) << damage;
  }
  EXPECT_EQ(validate_memory_start(guess, ram.place(bytes(2) + tree) + 2), guess);
}

}  // namespace
