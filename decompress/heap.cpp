#include "decompress/heap.h"

#include "decompress/address_table.h"
#include "runtime/address.h"

void* heap_alloc(int32_t size) {
  if (size < 0) {
    return nullptr;
  }
  uint32_t& next = *global_offset_table.heap_next;
  const uint32_t end = *global_offset_table.heap_end;

  const uint32_t block = align_up(next != 0 ? next : *global_offset_table.heap_start, 4);
  next = block + static_cast<uint32_t>(size);
  if (end != 0 && next >= end) {
    return nullptr;
  }
  ++*global_offset_table.heap_live_count;
  return pointer_at(block);
}

void heap_release(void* /*block*/) {
  if (--*global_offset_table.heap_live_count == 0) {
    *global_offset_table.heap_next = *global_offset_table.heap_start;
  }
}
