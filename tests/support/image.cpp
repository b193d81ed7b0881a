/*
 * Builds boot images and device trees for tests by writing scratch files, running the project's
 * scripts or dtc on them, and reading the results back. A kernel is packed, then linked with its
 * unpacked size, then loaded as an image whose symbols come from the ELF file beside it. A tool
 * that fails ends the step with an exception from output_of().
 */
#include "tests/support/image.h"

#include <elf.h>

#include <cstring>

namespace {

// Copying the bytes into a T avoids any demand on the alignment of `offset`.
template <typename T>
T record_at(const bytes& file, size_t offset) {
  T record;
  std::memcpy(&record, slice(file, offset, sizeof(T)).data(), sizeof(T));
  return record;
}

std::map<std::string, uint32_t> read_symbols(const bytes& elf) {
  const auto header = record_at<Elf32_Ehdr>(elf, 0);
  const auto section = [&](size_t index) {
    return record_at<Elf32_Shdr>(elf, header.e_shoff + index * header.e_shentsize);
  };
  std::map<std::string, uint32_t> symbols;
  for (size_t index = 0; index < header.e_shnum; ++index) {
    const Elf32_Shdr table = section(index);
    if (table.sh_type != SHT_SYMTAB) {
      continue;
    }
    // A symbol table's sh_link is the index of the section with its strings, and st_name is a byte
    // offset into that.
    const auto* names = reinterpret_cast<const char*>(&elf.at(section(table.sh_link).sh_offset));
    for (size_t offset = 0; offset < table.sh_size; offset += sizeof(Elf32_Sym)) {
      const auto symbol = record_at<Elf32_Sym>(elf, table.sh_offset + offset);
      symbols[names + symbol.st_name] = symbol.st_value;
    }
  }
  return symbols;
}

}  // namespace

// The ELF file's name is the image's with .elf added, so demo.img needs demo.img.elf next to it.
image::image(const fs::path& image_file)
    : file(image_file),
      contents(read_file(image_file)),
      symbols(read_symbols(read_file(image_file.string() + ".elf"))) {}

uint32_t image::operator[](const std::string& symbol) const {
  if (!symbols.contains(symbol)) {
    throw std::runtime_error("the image has no symbol " + symbol);
  }
  return symbols.at(symbol);
}

const image& demo_image() {
  // Read at the first call and shared by later ones.
  static const image demo(arm_build_path("demo.img"));
  return demo;
}

bytes demo_kernel(size_t size) {
  const bytes demo = read_file(arm_build_path("demo-kernel.bin"));
  // Without this check the unsigned subtraction below would wrap to a huge size.
  if (size < demo.size()) {
    throw std::runtime_error("the demo kernel is longer than that");
  }
  return demo + sample_data(size - demo.size());
}

bytes pack_kernel(const bytes& kernel) {
  const fs::path stream = scratch_path("kernel.xz");
  output_of({source_path("scripts/internal/pack-kernel"), scratch_file("kernel", kernel), stream});
  return read_file(stream);
}

command link_command(const bytes& stream, uint32_t recorded_size, const fs::path& image_file) {
  const fs::path sized_file = scratch_file("size", {});
  // The size travels as the length of a file: a recorded_size of 4096 gives a file of 4096 zero
  // bytes.
  fs::resize_file(sized_file, recorded_size);
  return {source_path("scripts/internal/link-image"),
          arm_build_path(""),
          scratch_file("stream", stream),
          sized_file,
          "0",
          image_file};
}

image link_image(const bytes& stream, uint32_t recorded_size, const command& linker_arguments) {
  const fs::path image_file = scratch_path("image");
  output_of(link_command(stream, recorded_size, image_file) + linker_arguments);
  return image(image_file);
}

image wrap_kernel(const bytes& kernel, const command& linker_arguments) {
  return link_image(pack_kernel(kernel), kernel.size(), linker_arguments);
}

bytes device_tree(const std::string& root, const std::string& reservations) {
  const fs::path source =
      scratch_file("tree.dts", bytes_of("/dts-v1/;" + reservations + "/ {" + root + "};"));
  const fs::path tree = scratch_path("tree.dtb");
  // The checks that are turned off would stop dtc at trees that are odd on purpose.
  output_of({"dtc", "-q", "-Wno-addr_size_cells", "-Wno-pci_bridge", "-o", tree, source});
  return read_file(tree);
}

bytes with_tree_word(bytes tree, size_t offset, uint32_t value) {
  // The highest byte goes first: 0x12345678 is stored as 12 34 56 78. at() throws if the word
  // would pass the end of the tree.
  for (size_t i = 0; i < 4; ++i) {
    tree.at(offset + i) = value >> (24 - 8 * i);
  }
  return tree;
}

bytes tree_with_memory(uint32_t start, uint32_t size) {
  return device_tree(format(R"(memory { device_type = "memory"; reg = <%u %u>; };)", start, size));
}
