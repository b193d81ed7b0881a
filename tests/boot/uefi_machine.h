// QEMU with real UEFI firmware, and what the kernel finds there, read from outside the guest.
#pragma once

#include <optional>

#include "tests/support/guest_ram.h"
#include "tests/support/guids.h"
#include "tests/support/image.h"

struct memory_region {
  uint32_t type;
  uint64_t start;
  uint64_t virtual_start;
  uint64_t size;
  bool is_runtime;
};

class uefi_machine {
 public:
  // `firmware` is "edk2", "u-boot" or "u-boot-hyp". The disk starts with the demo image on it.
  explicit uefi_machine(std::string firmware);

  void put_on_disk(const std::string& name, const bytes& contents) const;

  // `options` are those of scripts/internal/uefi-machine.
  command start_command(const command& options, const command& qemu_options = {}) const;

  // Runs to the demo kernel's power-off, and returns the console from the stub's first line on.
  std::string boot(const command& options, const command& qemu_options = {});

  // The rest describes the last boot.
  uint32_t kernel_address = 0;
  uint32_t tree_address = 0;
  fs::path tree_file;

  std::string fdtget(const command& arguments) const;
  uint64_t chosen(const std::string& kovra_property) const;
  std::vector<memory_region> memory_map() const;
  uint32_t type_of_memory(uint64_t start, uint64_t size) const;  // 0 unless one region holds it all
  std::optional<uint32_t> table(const std::string& guid_text) const;

  const guest_ram ram{0x40000000, 512};

 private:
  std::string firmware_;
  fs::path folder_ = scratch_path("machine");
};
