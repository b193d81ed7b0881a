/*
 * Builds a QEMU command line that preloads the image, a six-word loader and any boot data into
 * RAM, then starts the emulator. A test either waits for it to end or polls its monitor until the
 * guest halts.
 */
#include "tests/support/direct_machine.h"

#include <algorithm>
#include <thread>

namespace {

// Both offsets fit the default 128 MiB; a board with boot data needs more than 113 MiB.
constexpr uint32_t loader_offset = 112 * MiB;
constexpr uint32_t boot_data_offset = 113 * MiB;
constexpr uint32_t branch_to_itself = 0xEAFFFFFE;

// `force-raw` stops QEMU from interpreting the file as an ELF or other image format.
command load(const fs::path& file, uint32_t address) {
  return {"-device", format("loader,file=%s,addr=0x%x,force-raw=on", file.c_str(), address)};
}

command qemu_command(const image& loaded, const direct_boot& boot, const guest_ram& ram,
                     uint32_t r2) {
  const uint32_t loader_address = boot.hardware.ram_start + loader_offset;
  std::map<uint32_t, bytes> files = boot.other_files;
  files[boot.load_address] = loaded.contents;
  // In Arm state pc reads 8 bytes ahead, so the first instruction points r0 at the third word. The
  // second loads that word and the next two into r0 to r2, and the last into pc, which is the
  // jump.
  files[loader_address] = words_as_bytes({
      0xE28F0000,  // add r0, pc, #0
      0xE8908007,  // ldm r0, {r0-r2, pc}
      0xBAD00000,
      direct_machine::machine_number,
      r2,
      boot.load_address,
  });
  // Zero means no boot data. On a bare board address 0 is RAM, so a file must not be put there by
  // mistake.
  if (r2 != 0) {
    files[r2] = boot.boot_data;
  }

  command words = {"qemu-system-arm", "-nodefaults", "-semihosting"};
  words = words + command{"-display", "none", "-monitor", "stdio"};
  words = words + command{"-M", boot.hardware.machine, "-cpu", boot.hardware.cpu};
  words = words + ram.qemu_options();
  for (const auto& [address, contents] : files) {
    words = words + load(scratch_file(format("at-%08x", address), contents), address);
  }
  // Without a file, this device sets where processor 0 starts.
  return words + command{"-device", format("loader,addr=0x%x,cpu-num=0", loader_address)};
}

}  // namespace

board bare_board(const std::string& cpu) { return {"none", cpu, 0}; }

board virt_board(bool hyp, uint32_t ram_mebibytes) {
  return {hyp ? "virt,virtualization=on" : "virt", "cortex-a15", 0x40000000, ram_mebibytes, hyp};
}

// `ram` and `r2` are declared ahead of `qemu_`, and must stay so, because the command line is
// built from them.
direct_machine::direct_machine(const image& loaded, const direct_boot& boot)
    : ram(boot.hardware.ram_start, boot.hardware.ram_mebibytes),
      r2(boot.boot_data.empty() ? 0 : boot.hardware.ram_start + boot_data_offset),
      qemu_(qemu_command(loaded, boot, ram, r2), std::chrono::seconds(90)) {}

std::string direct_machine::run_to_power_off() {
  if (qemu_.finish() != 0) {
    throw std::runtime_error("the emulator failed:\n" + qemu_.output());
  }
  return qemu_.output();
}

std::string direct_machine::run_to_halt() {
  for (;; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    qemu_.send("info registers\n");
    // The status register follows the others in the dump, so R00 and R15 have arrived by then.
    const std::string dump = qemu_.read_through("PSR=");
    if (ram.word(hex_behind(dump, "R15=")) == branch_to_itself) {
      const bytes text = ram.read(hex_behind(dump, "R00="), 128);
      return {text.begin(), std::find(text.begin(), text.end(), 0)};
    }
  }
}

std::string handoff_report(uint32_t entry, uint32_t r1, uint32_t r2, const std::string& mode_line) {
  return format(
      "Kovra demo kernel entered at 0x%08x\n"
      "  r0 0x00000000, r1 0x%08x, r2 0x%08x\n"
      "  %s\n"
      "  MMU off, data cache off",
      entry, r1, r2, mode_line.c_str());
}
