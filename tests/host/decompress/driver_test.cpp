/*
 * Unpacks a packed sample through unpack_payload and checks the bytes written, the console text
 * and the heap's bookkeeping. Payload, error callback and heap state are passed in
 * global_offset_table, which outlives a test, so the fixture sets them again each time. A halt
 * arrives as a thrown `halted`, after which the output can still be read. Two further tests call
 * the halt reports and the CRC-32 directly.
 */
#include "decompress/driver.h"

#include <gtest/gtest.h>
#include <xz.h>

#include "decompress/address_table.h"
#include "decompress/halt.h"
#include "runtime/address.h"
#include "tests/host/fake_processor.h"
#include "tests/host/low_memory.h"
#include "tests/support/image.h"

namespace {

class Driver : public testing::Test {
 protected:
  Driver() {
    // The payload ends with a word that holds the unpacked size, and payload_end lies behind that
    // word.
    const bytes payload = pack_kernel(kernel) + words_as_bytes({uint32_t(kernel.size())});
    table.payload_start = pointer_at<uint8_t>(ram.place(payload));
    table.payload_end = table.payload_start + payload.size();
    table.halt_with_error = halt_with_error;
    *table.heap_next = 0;
    *table.heap_live_count = 0;
    processor = {};
  }

  int unpack(uint32_t heap_size) {
    const uint32_t heap = ram.take(heap_size);
    return unpack_payload(destination, heap, heap + heap_size, 7);
  }

  address_table& table = global_offset_table;
  low_memory ram;
  const bytes kernel = sample_data(30'001);
  // Declared after `ram` and `kernel`, because members are initialised in that order and this one
  // uses both.
  const uint32_t destination = ram.take(kernel.size());
};

TEST_F(Driver, UnpacksSaysSoAndLeavesTheHeapEmpty) {
  EXPECT_EQ(unpack(64 * KiB), 0);
  EXPECT_TRUE(bytes_at(destination, kernel.size()) == kernel);
  EXPECT_EQ(processor.board_output, "Uncompressing Kovra... done, booting the kernel.\n");
  EXPECT_EQ(*table.heap_live_count, 0);
  EXPECT_EQ(*table.heap_next, *table.heap_start);
}

TEST_F(Driver, HaltsWhenTheHeapIsTooSmall) {
  EXPECT_THROW(unpack(16 * KiB), halted);
  EXPECT_EQ(processor.board_output,
            "Uncompressing Kovra...\n\nXZ decompressor ran out of memory\n\n -- System halted");
}

TEST_F(Driver, HaltsItselfIfTheErrorCallbackReturns) {
  table.halt_with_error = [](const char*) {};
  EXPECT_THROW(unpack(16 * KiB), halted);
  EXPECT_EQ(processor.board_output,
            "Uncompressing Kovra...\n\ndecompressor returned an error\n\n -- System halted");
}

TEST(Halt, ReportsHaveTheirFixedMessages) {
  processor = {};
  EXPECT_THROW(report_stack_corruption(), halted);
  EXPECT_THROW(report_buffer_overflow("strnlen"), halted);
  EXPECT_EQ(processor.board_output,
            "\n\nstack-protector: Kernel stack is corrupted\n\n\n -- System halted"
            "\n\ndetected buffer overflow\n\n -- System halted");
}

TEST(Crc32, IsTheStandardOneAtEveryAlignmentAndSplit) {
  xz_crc32_init();
  const std::string text = "The quick brown fox jumps over the lazy dog";
  for (size_t offset = 0; offset < 4; ++offset) {
    const bytes data = bytes(offset) + bytes_of(text);
    for (size_t split = 0; split <= text.size(); ++split) {
      // The CRC of the head seeds that of the tail, so each split has to give the CRC of the whole
      // text. A split of 0 or of the full length leaves one part empty.
      const uint32_t head = xz_crc32(data.data() + offset, split, 0);
      EXPECT_EQ(xz_crc32(data.data() + offset + split, text.size() - split, head), 0x414FA339);
    }
  }
}

}  // namespace
