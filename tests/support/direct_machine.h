// QEMU with the smallest boot loader: files put into RAM, three registers set, and a jump.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/guest_ram.h"
#include "tests/support/image.h"

struct board {
  std::string machine;
  std::string cpu;
  uint32_t ram_start;
  uint32_t ram_mebibytes = 128;
  bool starts_in_hyp = false;
};

// RAM at 0 and nothing else.
board bare_board(const std::string& cpu);

// RAM at 0x40000000, of which QEMU keeps the first MiB to itself.
board virt_board(bool hyp, uint32_t ram_mebibytes = 128);

struct direct_boot {
  board hardware;
  uint32_t load_address;
  bytes boot_data;  // r2 points at it, or is 0 if there is none
  std::map<uint32_t, bytes> other_files;
};

class direct_machine {
 public:
  static constexpr uint32_t machine_number = 0x1234ABCD;

  direct_machine(const image& loaded, const direct_boot& boot);

  // Returns the console; throws unless the guest ends the emulator with success.
  std::string run_to_power_off();

  // Waits until the processor stands on a branch to itself, and returns the text at r0.
  std::string run_to_halt();

  const guest_ram ram;
  const uint32_t r2;

 private:
  process qemu_;
};

// Names a test after the core or the firmware that it runs on.
inline std::string name_of_parameter(const testing::TestParamInfo<std::string>& test) {
  std::string name = test.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The demo kernel's report of a hand-off that keeps the contract, up to the caches' state.
std::string handoff_report(uint32_t entry, uint32_t r1, uint32_t r2, const std::string& mode_line);
