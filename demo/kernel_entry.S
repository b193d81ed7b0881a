#include "arch/assembly.inc"

// The demo kernel's first byte.
// In:      r0-r2 as the boot image hands them over.
// Assumes: a privileged mode. The 16 KiB below, where the section map was, are free for a stack.
// Goes on to kernel_main, with this address in r3.
begin_routine kernel_entry
	adr	r3, kernel_entry
	mov	sp, r3
	b	kernel_main
end_routine kernel_entry
