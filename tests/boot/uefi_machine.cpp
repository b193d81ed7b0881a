/*
 * Boots an image under QEMU and reads what the firmware and the stub left behind straight from
 * guest memory. boot() has to succeed first: it takes the kernel and tree addresses from the
 * console and saves the tree to a file. fdtget() queries that file, chosen() turns its cells into
 * numbers, and memory_map() and table() follow those numbers into RAM. A second boot replaces the
 * results of the first.
 */
#include "tests/boot/uefi_machine.h"

#include <sstream>

uefi_machine::uefi_machine(std::string firmware) : firmware_(std::move(firmware)) {
  put_on_disk("kovra.efi", demo_image().contents);
}

void uefi_machine::put_on_disk(const std::string& name, const bytes& contents) const {
  const fs::path file = folder_ / "disk" / name;
  fs::create_directories(file.parent_path());
  write_file(file, contents);
}

command uefi_machine::start_command(const command& options, const command& qemu_options) const {
  // Words before the "--" are for the script and words after it for QEMU.
  return command{source_path("scripts/internal/uefi-machine"), firmware_, folder_} + options +
         command{"--"} + ram.qemu_options() + qemu_options;
}

std::string uefi_machine::boot(const command& options, const command& qemu_options) {
  const std::string console = output_of(start_command(options, qemu_options));
  if (!console.ends_with("Powering off.\n")) {
    throw std::runtime_error("the demo kernel did not run to its end");
  }
  kernel_address = hex_behind(console, "kernel entered at ");
  tree_address = hex_behind(console, ", r2 ");
  // The tree's header is big-endian: a size of 0x2000 reads as 0x00200000 until it is swapped.
  const uint32_t tree_size = __builtin_bswap32(ram.word(tree_address + 4));
  tree_file = scratch_file("received.dtb", ram.read(tree_address, tree_size));
  return console.substr(console.find("EFI stub: "));
}

std::string uefi_machine::fdtget(const command& arguments) const {
  return output_of(command{"fdtget", tree_file} + arguments);
}

uint64_t uefi_machine::chosen(const std::string& kovra_property) const {
  std::istringstream cells(fdtget({"-tu", "/chosen", "kovra," + kovra_property}));
  uint64_t value = 0;
  for (uint32_t cell = 0; cells >> cell;) {
    // Cells come most significant first, so "1 2" gives 0x100000002.
    value = value << 32 | cell;
  }
  return value;
}

std::vector<memory_region> uefi_machine::memory_map() const {
  const uint64_t start = chosen("uefi-mmap-start");
  const uint64_t end = start + chosen("uefi-mmap-size");
  const uint64_t stride = chosen("uefi-mmap-desc-size");
  std::vector<memory_region> regions;
  for (uint64_t at = start; at < end; at += stride) {
    // The stride comes from the firmware and may exceed the 40 bytes read here. Sizes are in 4 KiB
    // pages, and attribute bit 63 marks runtime memory.
    regions.push_back({ram.word(at), ram.double_word(at + 8), ram.double_word(at + 16),
                       ram.double_word(at + 24) * 4096, ram.double_word(at + 32) >> 63 != 0});
  }
  return regions;
}

uint32_t uefi_machine::type_of_memory(uint64_t start, uint64_t size) const {
  for (const memory_region& region : memory_map()) {
    if (start >= region.start && start + size <= region.start + region.size) {
      return region.type;
    }
  }
  return 0;
}

std::optional<uint32_t> uefi_machine::table(const std::string& guid_text) const {
  const uint64_t system_table = chosen("uefi-system-table");
  uint64_t list = ram.word(system_table + 4 * 17);
  for (const memory_region& region : memory_map()) {
    // The table pointer may already be a virtual address and is turned back into a physical one.
    // An address below the region wraps to a huge number, so one comparison checks both ends.
    if (region.is_runtime && list - region.virtual_start < region.size) {
      list += region.start - region.virtual_start;
      break;
    }
  }
  for (uint32_t i = 0; i < ram.word(system_table + 4 * 16); ++i) {
    // An entry is a 16-byte GUID and a 4-byte pointer.
    if (ram.holds(list + 20 * i, guid::stored_form(guid_text))) {
      return ram.word(list + 20 * i + 16);
    }
  }
  return std::nullopt;
}
