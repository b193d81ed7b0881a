/*
 * Replays allocations and releases on a heap that only moves a cursor upwards, and checks block,
 * cursor and live count after each step. That state lies behind pointers in global_offset_table,
 * so each case sets it afresh.
 */
#include "decompress/heap.h"

#include <gtest/gtest.h>

#include "decompress/address_table.h"
#include "runtime/address.h"

namespace {

constexpr int32_t release = INT32_MIN;

struct heap_step {
  int32_t request;  // a size, or `release`
  uint32_t block;
  uint32_t cursor;
  int32_t live_count;
};

TEST(Heap, HandsOutBlocksUpwardsAndResetsWhenAllAreBack) {
  // Starts are rounded up to 4: 0x1002 gives 0x1004, and after a cursor of 0x1005 the next block
  // is 0x1008. A block may not touch the end: 0xFFF bytes from 0x1000 fit below 0x2000, 0x1000
  // bytes don't. An end of 0 means no limit.
  const struct {
    const char* what;
    uint32_t start;
    uint32_t end;
    std::vector<heap_step> steps;
  } cases[] = {
      {"negative size", 0x1000, 0x2000, {{-1, 0, 0, 0}}},
      {"alignment",
       0x1002,
       0,
       {{0, 0x1004, 0x1004, 1}, {1, 0x1004, 0x1005, 2}, {4, 0x1008, 0x100C, 3}}},
      {"no limit", 0x1000, 0, {{0x7FFFFFFF, 0x1000, 0x80000FFF, 1}}},
      {"largest block", 0x1000, 0x2000, {{0xFFF, 0x1000, 0x1FFF, 1}}},
      {"a refusal uses up space", 0x1000, 0x2000, {{0x1000, 0, 0x2000, 0}, {1, 0, 0x2001, 0}}},
      {"across 2 GiB", 0x7FFFF000, 0x80001000, {{8, 0x7FFFF000, 0x7FFFF008, 1}}},
      {"last release",
       0x1000,
       0x2000,
       {{8, 0x1000, 0x1008, 1},
        {8, 0x1008, 0x1010, 2},
        {release, 0, 0x1010, 1},
        {release, 0, 0x1000, 0}}},
  };
  const address_table& table = global_offset_table;
  for (const auto& heap : cases) {
    SCOPED_TRACE(heap.what);
    *table.heap_start = heap.start;
    *table.heap_end = heap.end;
    *table.heap_next = 0;
    *table.heap_live_count = 0;
    for (const heap_step& step : heap.steps) {
      if (step.request == release) {
        heap_release(nullptr);
      } else {
        EXPECT_EQ(address_of(heap_alloc(step.request)), step.block);
      }
      EXPECT_EQ(*table.heap_next, step.cursor);
      EXPECT_EQ(*table.heap_live_count, step.live_count);
    }
  }
}

}  // namespace
