/*
 * Blocks come from one fixed mapping, strictly upwards: `take` moves `next_` on, and `retire` only
 * poisons, so a stale pointer stays detectable.
 */
#include "tests/host/low_memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>

#include "runtime/address.h"

low_memory::low_memory() {
  // The flag refuses to replace an existing mapping. A kernel that does not know it may map
  // elsewhere, hence the comparison with the wanted address.
  if (mmap(pointer_at(start), size, PROT_READ | PROT_WRITE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0) != pointer_at(start)) {
    throw std::runtime_error("cannot map memory below 4 GiB");
  }
}

low_memory::~low_memory() {
  // Poison would outlive the mapping and hit its next user.
  ASAN_UNPOISON_MEMORY_REGION(pointer_at(start), size);
  munmap(pointer_at(start), size);
}

uint32_t low_memory::take(size_t length, uint32_t alignment) {
  constexpr uint32_t gap = 64;
  const uint32_t address = align_up(next_ + gap, alignment);
  if (address + length + gap > start + size) {
    throw std::runtime_error("low memory is used up");
  }
  // Poisons both gaps and the block, which is then opened again. A first block of 100 bytes lies
  // at 0x50000040, with poison up to 0x500000E4.
  retire(next_, address + length + gap - next_);
  next_ = address + length;
  ASAN_UNPOISON_MEMORY_REGION(pointer_at(address), length);
  std::fill_n(pointer_at<uint8_t>(address), length, 0xA5);
  return address;
}

uint32_t low_memory::place(const bytes& contents) {
  const uint32_t address = take(contents.size());
  std::copy(contents.begin(), contents.end(), pointer_at<uint8_t>(address));
  return address;
}

void low_memory::retire(uint32_t address, size_t length) {
  ASAN_POISON_MEMORY_REGION(pointer_at(address), length);
}

bytes bytes_at(uint32_t address, size_t length) {
  return {pointer_at<uint8_t>(address), pointer_at<uint8_t>(address) + length};
}
