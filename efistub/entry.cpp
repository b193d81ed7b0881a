#include <cstdint>

// The PE entry point: answers EFI_UNSUPPORTED.
extern "C" uint32_t stub_entry() { return 0x80000003; }
