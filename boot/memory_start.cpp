#include "boot/memory_start.h"

#include <libfdt.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "boot/tree_check.h"
#include "runtime/address.h"

namespace {

using cell_list = std::span<const fdt32_t>;

constexpr uint32_t memory_start_alignment = 0x200000;
constexpr uint32_t no_usable_start = 0xFFFFFFFF;

uint32_t root_cell_count(const void* tree, const char* name) {
  const int root = fdt_path_offset(tree, "/");
  if (root < 0) {
    return 1;
  }
  int length = 0;
  const auto* value = static_cast<const fdt32_t*>(fdt_getprop(tree, root, name, &length));
  return value != nullptr && length >= int{sizeof(fdt32_t)} ? fdt32_ld(value) : 1;
}

bool is_supported_cell_count(uint32_t count) { return count == 1 || count == 2; }

bool is_memory_node(const void* tree, int node) {
  static constexpr char memory[] = "memory";
  int length = 0;
  const void* type = fdt_getprop(tree, node, "device_type", &length);
  return type != nullptr && length >= int{sizeof(memory)} &&
         memcmp(type, memory, sizeof(memory)) == 0;
}

// The cells in which a memory node lists its usable ranges.
cell_list usable_ranges(const void* tree, int node) {
  int length = 0;
  const void* value = fdt_getprop(tree, node, "kovra,usable-memory", &length);
  if (value == nullptr) {
    value = fdt_getprop(tree, node, "reg", &length);
  }
  if (value == nullptr) {
    return {};
  }
  return {static_cast<const fdt32_t*>(value), static_cast<size_t>(length) / sizeof(fdt32_t)};
}

// Takes a number of `count` cells off the front of `cells`.
uint64_t take_number(cell_list& cells, uint32_t count) {
  uint64_t number = 0;
  for (const fdt32_t& cell : cells.first(count)) {
    number = number << 32 | fdt32_ld(&cell);
  }
  cells = cells.subspan(count);
  return number;
}

}  // namespace

uint32_t validate_memory_start(uint32_t mem_start, uint32_t fdt_addr) {
  const void* tree = pointer_at(fdt_addr);
  // Not fdt_magic, which takes the header to be aligned: that has yet to be checked.
  if (fdt_addr == 0 || fdt32_ld(pointer_at<fdt32_t>(fdt_addr)) != FDT_MAGIC ||
      !is_safe_to_walk(tree)) {
    return mem_start;
  }
  const uint32_t address_cells = root_cell_count(tree, "#address-cells");
  const uint32_t size_cells = root_cell_count(tree, "#size-cells");
  if (!is_supported_cell_count(address_cells) || !is_supported_cell_count(size_cells)) {
    return mem_start;
  }

  uint32_t lowest_start = no_usable_start;
  for (int node = fdt_next_node(tree, -1, nullptr); node >= 0;
       node = fdt_next_node(tree, node, nullptr)) {
    if (!is_memory_node(tree, node)) {
      continue;
    }
    for (cell_list cells = usable_ranges(tree, node); cells.size() >= address_cells + size_cells;) {
      const uint64_t start = take_number(cells, address_cells);
      const uint64_t size = take_number(cells, size_cells);
      if (size == 0 || start > UINT32_MAX) {
        continue;
      }
      if (start <= mem_start && mem_start - start < size) {
        return mem_start;
      }
      lowest_start = std::min(lowest_start, static_cast<uint32_t>(start));
    }
  }
  return lowest_start == no_usable_start ? mem_start
                                         : align_up(lowest_start, memory_start_alignment);
}
