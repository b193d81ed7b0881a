// Boot images, made by the project's own tools, and other things to load beside them.
#pragma once

#include <map>

#include "tests/support/files.h"
#include "tests/support/process.h"

struct image {
  explicit image(const fs::path& image_file);

  // A symbol's offset from the start of the file.
  uint32_t operator[](const std::string& symbol) const;

  fs::path file;
  bytes contents;
  std::map<std::string, uint32_t> symbols;
};

// The image that the build makes. All images have their code at the same offsets.
const image& demo_image();

// The demo kernel, filled up to `size` bytes with sample data.
bytes demo_kernel(size_t size);

bytes pack_kernel(const bytes& kernel);

command link_command(const bytes& stream, uint32_t recorded_size, const fs::path& image_file);
image link_image(const bytes& stream, uint32_t recorded_size, const command& linker_arguments = {});
image wrap_kernel(const bytes& kernel, const command& linker_arguments = {});

// Compiles the text between the braces of a device tree's root node.
bytes device_tree(const std::string& root, const std::string& reservations = "");

// In a tree without reservations whose root has a property.
constexpr size_t first_property_length = 0x44;

// A copy of `tree` with one big-endian word replaced.
bytes with_tree_word(bytes tree, size_t offset, uint32_t value);

// A tree that describes one range of memory.
bytes tree_with_memory(uint32_t start, uint32_t size);
