/*
 * Backs a QEMU machine's RAM with a shared file, so that reads by guest address become reads of
 * that file. The machine has to be started with qemu_options() before the reads mean anything.
 */
#include "tests/support/guest_ram.h"

#include <fstream>

guest_ram::guest_ram(uint32_t start, uint32_t mebibytes) : start_(start), mebibytes_(mebibytes) {}

command guest_ram::qemu_options() const {
  return {"-m",
          std::to_string(mebibytes_),
          "-object",
          format("memory-backend-file,id=guest,size=%uM,share=on,mem-path=%s", mebibytes_,
                 file_.c_str()),
          "-machine",
          "memory-backend=guest"};
}

bytes guest_ram::read(uint64_t address, size_t size) const {
  bytes contents(size);
  std::ifstream stream(file_, std::ios::binary);
  // With a start of 0x40000000, address 0x40000010 is offset 16. An address below the start
  // becomes a negative offset, and the read then throws.
  stream.seekg(static_cast<std::streamoff>(address - start_));
  if (!stream.read(reinterpret_cast<char*>(contents.data()), std::ssize(contents))) {
    throw std::out_of_range(format("%zu bytes at 0x%lx are not in RAM", size, address));
  }
  return contents;
}

uint64_t guest_ram::double_word(uint64_t address) const {
  return word(address) | uint64_t{word(address + 4)} << 32;
}

bool guest_ram::holds(uint64_t address, const bytes& expected) const {
  return read(address, expected.size()) == expected;
}
