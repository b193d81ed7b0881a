// Boots real images under QEMU's instruction counting and prints one table.
#include <algorithm>
#include <iostream>
#include <regex>
#include <sstream>

#include "tests/support/direct_machine.h"

namespace {

constexpr uint32_t memory_start = 0x40000000;
constexpr uint32_t kernel_dest = memory_start + 0x8000;
constexpr uint32_t large_kernel_size = 21'578'468;
constexpr double instructions_per_tick = 16;

bytes counter_kernel(const bytes& sample) {
  return read_file(arm_build_path("counter-kernel.bin")) + sample;
}

// Copies of a kernel up to `size`. Plain copies would pack to almost nothing, so each has its bytes
// exchanged in another way. Calls stay as they are, for the branch filter.
bytes enlarged(const bytes& kernel, size_t size) {
  constexpr uint8_t call = 0xEB;
  const size_t period = kernel.size() & ~size_t{3};
  bytes large(size);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t original = kernel[i % period];
    const uint8_t exchanged = original ^ (i / period);
    large[i] = kernel[i % period | 3] == call || exchanged == call ? original : exchanged;
  }
  return large;
}

command replacing_with(const std::string& archive) {
  return {"--whole-archive", arm_build_path("bench/" + archive), "--no-whole-archive"};
}

struct counts {
  double total;
  double decoding;  // with the probe linked in
};

// QEMU's own loader passes the board's device tree, and puts the image in the kernel's way.
counts count_instructions(const image& wrapped, const bytes& kernel) {
  const guest_ram ram(memory_start, 256);
  output_of(command{"qemu-system-arm", "-nodefaults", "-display", "none", "-semihosting", "-M",
                    "virt", "-cpu", "cortex-a15", "-icount", "shift=0,sleep=off", "-kernel",
                    wrapped.file} +
            ram.qemu_options());
  if (!ram.holds(kernel_dest, kernel)) {
    throw std::runtime_error("the kernel did not arrive");
  }
  const auto reading = [&](int index) {
    return ram.word(kernel_dest - 12 + 4 * index) * instructions_per_tick;
  };
  return {reading(2), reading(1) - reading(0)};
}

double cost_per_byte(const bytes& kernel, const command& linker_arguments = {}) {
  return count_instructions(wrap_kernel(kernel, linker_arguments), kernel).total /
         static_cast<double>(kernel.size());
}

void row(const std::string& label, const std::string& value) {
  std::cout << format("| %-58s | %9s |", label.c_str(), value.c_str()) << std::endl;
}

void heading(const std::string& label) { row("**" + label + "**", ""); }

void print_speed(const bytes& kernel) {
  heading("Instructions per kernel byte, with a self-move");
  const double cost = cost_per_byte(kernel);
  row(format("A32 code, %zu bytes", kernel.size()), format("%.1f", cost));
  const double cost_for_size = cost_per_byte(kernel, replacing_with("libxz_for_size.a"));
  row("the same, with the decoder built as C with -Os", format("%.1f", cost_for_size));
  row("ratio of the two", format("%.2f", cost / cost_for_size));
  row(format("varied copies of it, %u bytes", large_kernel_size),
      format("%.1f", cost_per_byte(enlarged(kernel, large_kernel_size))));

  const counts probed =
      count_instructions(wrap_kernel(kernel, replacing_with("libtiming_probe.a")), kernel);
  row("share of all but the decoding, on the A32 code",
      format("%.2f %%", 100 * (1 - probed.decoding / probed.total)));
}

// The bytes of code and constants that each archive has in the image, from the linker's map.
std::map<std::string, uint32_t> sizes_by_archive(const fs::path& map_file) {
  const std::string text = read_text(map_file);
  const size_t start = text.find("\n.text ");
  std::istringstream lines(text.substr(start, text.find("\n.payload ") - start));

  const std::regex input_section(R"( 0x[0-9a-f]+ +(0x[0-9a-f]+) .*/lib([a-z]+)\.a\()");
  std::map<std::string, uint32_t> sizes;
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, input_section)) {
      sizes[match[2]] += std::stoul(match[1], nullptr, 16);
    }
  }
  return sizes;
}

void print_sizes(const bytes& kernel) {
  const fs::path map_file = scratch_path("image.map");
  const bytes stream = pack_kernel(kernel);
  const image wrapped = link_image(stream, kernel.size(), {"-Map", map_file});
  auto sizes = sizes_by_archive(map_file);
  const std::pair<const char*, uint32_t> parts[] = {
      {"start-up", sizes["boot"] + sizes["arch"]},
      {"UEFI stub", sizes["efistub"]},
      {"libfdt", sizes["fdt"]},
      {"decoder, with its driver and CRC", sizes["xz"] + sizes["decompress"]},
      {"string, memory and division routines", sizes["runtime"]},
  };

  heading("Bytes of the file beyond its XZ stream");
  size_t rest = wrapped.contents.size() - stream.size();
  row("all", std::to_string(rest));
  for (const auto& [name, size] : parts) {
    row(name, std::to_string(size));
    rest -= size;
  }
  row("headers, stored data and padding", std::to_string(rest));
}

// Fills the stack and the heap with a pattern and sees how much of it is left. The image doesn't
// move, so that the memory-start check and the decoder use the same stack.
void print_memory_use(const bytes& kernel) {
  constexpr uint8_t pattern = 0xC5;
  constexpr uint32_t stack_size = 4 * KiB;
  constexpr uint32_t heap_size = 64 * KiB;
  constexpr uint32_t cleared_with_bss = 8;
  constexpr uint32_t out_of_the_way = memory_start + 64 * MiB;
  const image wrapped = wrap_kernel(kernel);
  const uint32_t stack = out_of_the_way + wrapped["bss_end"];
  direct_machine machine(wrapped, {virt_board(false),
                                   out_of_the_way,
                                   tree_with_memory(memory_start, 128 * MiB),
                                   {{stack, bytes(stack_size + heap_size, pattern)}}});
  machine.run_to_power_off();

  const auto is_used = [](uint8_t byte) { return byte != pattern; };
  const bytes stack_after = machine.ram.read(stack, stack_size);
  const bytes heap_after = machine.ram.read(stack + stack_size, heap_size);
  heading("Most bytes in use on the direct road");
  row("stack, of 4096",
      std::to_string(stack_after.end() - std::find_if(stack_after.begin() + cleared_with_bss,
                                                      stack_after.end(), is_used)));
  row("heap, of 65536",
      std::to_string(heap_after.rend() -
                     std::find_if(heap_after.rbegin(), heap_after.rend(), is_used)));
}

}  // namespace

int main() try {
  show_commands = false;
  const bytes kernel = counter_kernel(read_file("/usr/lib/u-boot/qemu_arm/u-boot.bin"));
  row("", "");
  row(std::string(58, '-'), "--------:");
  print_speed(kernel);
  print_sizes(kernel);
  print_memory_use(kernel);
  return 0;
} catch (const std::exception& failure) {
  std::cerr << "bench: " << failure.what() << "\n";
  return 1;
}
