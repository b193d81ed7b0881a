// Sizes and distances of the image and of the memory around it, shared by the linker script,
// assembly and C++. docs/architecture.md has the pictures.
#pragma once

// clang-format off
#define PE_HEADER_OFFSET      0x40
#define PE_SECTION_ALIGNMENT  0x1000
#define PE_FILE_ALIGNMENT     0x200

#define STORED_DATA_SIZE      0x200
#define ADDRESS_TABLE_SLOTS   10
#define BSS_SIZE              0x418
#define STACK_SIZE            0x1000
#define HEAP_SIZE             0x10000

#define MEMORY_START_MASK     0xF8000000  // the run address under this mask is the first guess
#define KERNEL_OFFSET         0x8000      // from the start of RAM to the kernel
#define SECTION_MAP_BITS      14
#define SECTION_MAP_SIZE      (1 << SECTION_MAP_BITS)
#define CACHED_WINDOW_BITS    18          // the window starts on this boundary below the map
#define CACHED_WINDOW_SIZE    0x10000000

// A kernel destination less than this far above bss gets its caches after the move.
#define EARLY_CACHES_DISTANCE (0x100000 + SECTION_MAP_SIZE - 8)

// The copy starts at the kernel's end + MOVE_GAP, rounded down to MOVE_ALIGNMENT.
#define MOVE_GAP              0x900
#define MOVE_ALIGNMENT        0x100
#define MOVE_BLOCK_SIZE       32

// On the UEFI road the stub reserves a window for the section map and the kernel. It starts a
// little above a 2 MiB boundary, so that a few firmware pages there don't push the kernel up.
#define UEFI_WINDOW_OFFSET    0x3000
#define UEFI_WINDOW_SIZE      0x2000000
#define UEFI_KERNEL_ROOM      (UEFI_WINDOW_OFFSET + UEFI_WINDOW_SIZE - KERNEL_OFFSET)
// clang-format on
