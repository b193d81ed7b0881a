// The porting header for XZ Embedded. It is included ahead of the decoder's files and takes the
// include guard of the xz_config.h that comes with them.
#ifndef XZ_CONFIG_H
#define XZ_CONFIG_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "decompress/heap.h"

// The whole stream in one call, with the ARM branch filter ahead of LZMA2.
#define XZ_DEC_SINGLE
#define XZ_DEC_ARM

// The LZMA2 file is compiled as C++, for the sake of char8_t. A store of a C byte might change
// anything, so after each byte of output the compiler would load the decoder's state anew.
#ifdef __cplusplus
#define uint8_t char8_t
#endif

#include <xz.h>

#define kmalloc(size, flags) heap_alloc(size)
#define kfree(block) heap_release(block)
#define vmalloc(size) ((uint8_t*)heap_alloc(size))
#define vfree(block) heap_release(block)

#define memeq(left, right, size) (memcmp(left, right, size) == 0)
#define memzero(to, size) memset(to, 0, size)
#define min(x, y) ((x) < (y) ? (x) : (y))
#define min_t(type, x, y) min(x, y)

#undef __always_inline
#define __always_inline inline __attribute__((always_inline))
#define noinline_for_stack __attribute__((noinline))
#define NOINLINE

static inline uint32_t get_le32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

// What that file takes for granted and C++ doesn't: C linkage, a void* that converts by itself,
// arithmetic on an enumeration, and enumerators that are visible outside their structure.
#ifdef __cplusplus
extern "C" {
#include <xz_private.h>
}

#undef kmalloc
#define kmalloc(size, flags) static_cast<xz_dec_lzma2*>(heap_alloc(size))

template <typename Enumeration>
void operator-=(Enumeration& value, int amount) {
  value = static_cast<Enumeration>(value - amount);
}

#undef XZ_EXTERN
#define XZ_EXTERN using enum lzma2_dec::lzma2_seq;
#endif

#endif
