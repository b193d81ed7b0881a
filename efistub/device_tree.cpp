/*
 * Builds the kernel's tree in two stages. build_device_tree starts from a given tree, checked
 * before it is copied, or from an empty one, drops the memory reservations and writes "/chosen"
 * with dummy values for the memory map. record_memory_map replaces these once the final map is
 * known, at a time when the tree must not grow or move. Both stages go through
 * write_map_properties, so the names and widths agree.
 */
#include "efistub/device_tree.h"

#include <libfdt.h>

#include <cstring>

#include "boot/tree_check.h"
#include "efistub/firmware/config_tables.h"
#include "efistub/firmware/console.h"
#include "runtime/address.h"

namespace {

constexpr int root_node = 0;

// libfdt returns errors as negative numbers, so a node offset counts as success too.
EFI_STATUS status_from(int libfdt_result) {
  return libfdt_result < 0 ? EFI_LOAD_ERROR : EFI_SUCCESS;
}

// libfdt reads the list by words wherever it lies, and fdt_open_into takes the error for a list
// without an end as its length. Such a list may also find a false end in the structure block.
bool has_sound_reservation_list(const void* tree) {
  const uint32_t start = fdt_off_mem_rsvmap(tree);
  if (start % sizeof(fdt64_t) != 0) {
    return false;
  }
  const int count = fdt_num_mem_rsv(tree);
  if (count < 0) {
    return false;
  }
  // The terminating entry counts as well: a list at 40 with two entries ends at 40 + 3 * 16 = 88,
  // so a structure block at 72 is refused and one at 88 accepted.
  const size_t end = start + (static_cast<size_t>(count) + 1) * sizeof(fdt_reserve_entry);
  return fdt_off_dt_struct(tree) < start || fdt_off_dt_struct(tree) >= end;
}

// fdt_open_into adds these sizes up in an int. A structure block that ends inside a word loses its
// last property when that is rewritten. Before version 17 the header has no size for that block.
bool has_sound_block_sizes(const void* tree) {
  const uint32_t structure_size = fdt_version(tree) >= 17 ? fdt_size_dt_struct(tree) : 0;
  return structure_size % FDT_TAGSIZE == 0 && structure_size <= max_fdt_size &&
         fdt_size_dt_strings(tree) <= max_fdt_size;
}

// The checks build on each other: the header before its sizes are used, the total size before the
// blocks are walked. fdt_open_into then copies into max_fdt_size bytes, where what is left over is
// room for new properties, and fails if the tree doesn't fit.
EFI_STATUS copy_given_tree(void* tree, const void* given, uint32_t given_size) {
  RETURN_IF_FAILED(log_if_failed(status_from(fdt_check_header(given)),
                                 LOG_ERROR "ERROR: Device Tree header not valid!\n"));
  if (given_size != 0 && given_size < fdt_totalsize(given)) {
    stub_log(LOG_ERROR "ERROR: Truncated device tree! foo!\n");
    return EFI_LOAD_ERROR;
  }
  if (!has_sound_reservation_list(given) || !has_sound_block_sizes(given) ||
      !is_safe_to_walk(given)) {
    return EFI_LOAD_ERROR;
  }
  return status_from(fdt_open_into(given, tree, max_fdt_size));
}

EFI_STATUS create_empty_tree(void* tree) {
  RETURN_IF_FAILED(status_from(fdt_create_empty_tree(tree, max_fdt_size)));
  const int root = fdt_path_offset(tree, "/");
  ignore_status(status_from(fdt_setprop_u32(tree, root, "#address-cells", 2)));
  ignore_status(status_from(fdt_setprop_u32(tree, root, "#size-cells", 2)));
  return EFI_SUCCESS;
}

// On this road the kernel learns of reserved memory from the firmware's map alone.
void delete_memory_reservations(void* tree) {
  // Goes from the last to the first, as a deletion moves the later entries down; with three
  // entries the indices are 2, 1, 0. A negative error in place of the count skips the loop.
  for (int index = fdt_num_mem_rsv(tree) - 1; index >= 0; --index) {
    ignore_status(status_from(fdt_del_mem_rsv(tree, index)));
  }
}

struct map_properties {
  uint64_t start;
  uint32_t size;
  uint32_t desc_size;
  uint32_t desc_ver;
};

// `set` is fdt_setprop or fdt_setprop_inplace.
EFI_STATUS write_map_properties(decltype(&fdt_setprop) set, void* tree, int chosen,
                                const map_properties& map) {
  // fdt_setprop_inplace refuses a value of another length, so the types here must stay as wide as
  // those of the placeholders.
  const auto write = [&](const char* name, auto big_endian) {
    return status_from(set(tree, chosen, name, &big_endian, sizeof(big_endian)));
  };
  RETURN_IF_FAILED(write("kovra,uefi-mmap-start", cpu_to_fdt64(map.start)));
  RETURN_IF_FAILED(write("kovra,uefi-mmap-size", cpu_to_fdt32(map.size)));
  RETURN_IF_FAILED(write("kovra,uefi-mmap-desc-size", cpu_to_fdt32(map.desc_size)));
  return write("kovra,uefi-mmap-desc-ver", cpu_to_fdt32(map.desc_ver));
}

EFI_STATUS write_chosen(void* tree, const tree_contents& contents) {
  int chosen = fdt_subnode_offset(tree, root_node, "chosen");
  if (chosen < 0) {
    chosen = fdt_add_subnode(tree, root_node, "chosen");
    RETURN_IF_FAILED(status_from(chosen));
  }
  // `chosen` stays valid through these writes, as properties are added inside the node, behind its
  // offset.
  const auto write_address = [&](const char* name, uint64_t address) {
    return status_from(fdt_setprop_u64(tree, chosen, name, address));
  };

  if (contents.cmdline != nullptr && *contents.cmdline != '\0') {
    const auto size = static_cast<int>(strlen(contents.cmdline) + 1);
    RETURN_IF_FAILED(status_from(fdt_setprop(tree, chosen, "bootargs", contents.cmdline, size)));
  }
  if (contents.initrd_size != 0) {
    RETURN_IF_FAILED(write_address("kovra,initrd-start", contents.initrd_addr));
    RETURN_IF_FAILED(
        write_address("kovra,initrd-end", contents.initrd_addr + contents.initrd_size));
  }
  RETURN_IF_FAILED(write_address("kovra,uefi-system-table", address_of(system_table)));
  return write_map_properties(fdt_setprop, tree, chosen,
                              {UINT64_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX});
}

}  // namespace

const void* find_firmware_fdt(uint32_t* size) {
  const void* tree = find_config_table(EFI_DTB_TABLE_GUID);
  if (tree == nullptr) {
    return nullptr;
  }
  if (fdt_check_header(tree) != 0) {
    stub_log(LOG_ERROR "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
    return nullptr;
  }
  *size = fdt_totalsize(tree);
  return tree;
}

EFI_STATUS build_device_tree(void* tree, const tree_contents& contents) {
  RETURN_IF_FAILED(contents.given_tree != nullptr
                       ? copy_given_tree(tree, contents.given_tree, contents.given_size)
                       : create_empty_tree(tree));
  delete_memory_reservations(tree);
  RETURN_IF_FAILED(write_chosen(tree, contents));
  // Cuts the total size down to what is used. A tree that stays unpacked is still valid, just
  // larger.
  ignore_status(status_from(fdt_pack(tree)));
  return EFI_SUCCESS;
}

EFI_STATUS record_memory_map(void* tree, const memory_map_request& request) {
  // Looked up again, as packing may have moved the node.
  const int chosen = fdt_path_offset(tree, "/chosen");
  RETURN_IF_FAILED(status_from(chosen));
  return write_map_properties(
      fdt_setprop_inplace, tree, chosen,
      {address_of(*request.map), *request.map_size, *request.desc_size, *request.desc_ver});
}
