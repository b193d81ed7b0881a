// The C library's memory routines. They never make an unaligned access.
#include <cstdint>
#include <cstring>

namespace {

using word [[gnu::may_alias]] = uint32_t;

bool is_word_aligned(const void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer) % sizeof(word) == 0;
}

// Goes upwards, so it also serves an overlap with `to` below `from`.
void copy_upwards(uint8_t* to, const uint8_t* from, size_t size) {
  // Takes at most three bytes to bring `to` to a word boundary.
  for (; size != 0 && !is_word_aligned(to); --size) {
    *to++ = *from++;
  }
  // Holds if both pointers started at the same offset within a word. From 0x2001 to 0x1001, words
  // follow after three bytes; from 0x2002 to 0x1001, all goes by bytes.
  if (is_word_aligned(from)) {
    // An overlap by less than a word's distance cannot get here, since the offsets would differ,
    // so no store spoils a word before it is read.
    for (; size >= sizeof(word); size -= sizeof(word)) {
      *reinterpret_cast<word*>(to) = *reinterpret_cast<const word*>(from);
      to += sizeof(word);
      from += sizeof(word);
    }
  }
  for (; size != 0; --size) {
    *to++ = *from++;
  }
}

}  // namespace

extern "C" {

void* memcpy(void* to, const void* from, size_t size) {
  copy_upwards(static_cast<uint8_t*>(to), static_cast<const uint8_t*>(from), size);
  return to;
}

void* memmove(void* to, const void* from, size_t size) {
  auto* to_bytes = static_cast<uint8_t*>(to);
  const auto* from_bytes = static_cast<const uint8_t*>(from);
  // The unsigned difference wraps when `to` is below `from`, so one test covers both harmless
  // cases. With size 8, a `to` 4 above gives 4 and goes down; 4 below gives 0xFFFFFFFC and goes
  // up.
  if (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from) >= size) {
    copy_upwards(to_bytes, from_bytes, size);
    return to;
  }
  // The decrement comes before the body, so the last byte goes first.
  while (size-- != 0) {
    to_bytes[size] = from_bytes[size];
  }
  return to;
}

void* memset(void* to, int value, size_t size) {
  auto* bytes = static_cast<uint8_t*>(to);
  for (; size != 0; --size) {
    *bytes++ = static_cast<uint8_t>(value);
  }
  return to;
}

int memcmp(const void* left, const void* right, size_t size) {
  const auto* left_bytes = static_cast<const uint8_t*>(left);
  const auto* right_bytes = static_cast<const uint8_t*>(right);
  for (size_t i = 0; i < size; ++i) {
    if (left_bytes[i] != right_bytes[i]) {
      // The bytes are unsigned, so 0x80 ranks above 0x7F.
      return left_bytes[i] - right_bytes[i];
    }
  }
  return 0;
}

void* memchr(const void* memory, int value, size_t size) {
  for (const auto* byte = static_cast<const uint8_t*>(memory); size != 0; --size, ++byte) {
    if (*byte == static_cast<uint8_t>(value)) {
      return const_cast<uint8_t*>(byte);
    }
  }
  return nullptr;
}

}  // extern "C"
