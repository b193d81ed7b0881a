#pragma once

#include "tests/support/files.h"
#include "tests/support/process.h"

// The RAM of a QEMU machine, kept in a file so that a test can look at it from outside.
class guest_ram {
 public:
  guest_ram(uint32_t start, uint32_t mebibytes);

  command qemu_options() const;
  bytes read(uint64_t address, size_t size) const;
  uint32_t word(uint64_t address) const { return word_at(read(address, 4), 0); }
  uint64_t double_word(uint64_t address) const;

  // Unlike a comparison with read(), this prints no megabytes when it fails.
  bool holds(uint64_t address, const bytes& expected) const;

 private:
  fs::path file_ = scratch_path("ram");
  uint32_t start_;
  uint32_t mebibytes_;
};
