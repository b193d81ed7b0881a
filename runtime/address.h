// Physical addresses are 32-bit numbers, and memory is mapped one to one.
#pragma once

#include <cstdint>

template <typename T = void>
T* pointer_at(uint32_t address) {
  return reinterpret_cast<T*>(uintptr_t{address});
}

inline uint32_t address_of(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// `alignment` is a power of two. The result wraps to 0 at the top of the type.
template <typename T>
constexpr T align_up(T value, uint32_t alignment) {
  return ((value - 1) | (alignment - 1)) + 1;
}

template <typename T>
constexpr T align_down(T value, uint32_t alignment) {
  return value & ~T{alignment - 1};
}
