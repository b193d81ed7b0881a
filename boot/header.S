// What a boot loader reads: the first 64 bytes of the file and the extension table.
#include "arch/assembly.inc"
#include "boot/layout.h"

	.section .header.boot, "ax", %progbits

// In:  the boot loader's registers, which all reach startup_entry unchanged.
// The first instruction's low bytes are the DOS signature "MZ"; the second undoes it.
	.global	image_prologue
image_prologue:
	eor	r5, r5, #0x4D000
	eor	r5, r5, #0x4D000
	.rept	6
	mov	r0, r0
	.endr
entry_branch:
	b	startup_entry

boot_magic:		.word	0x016F2818
image_start_address:	.word	0
image_end_address:	.word	image_end
endian_marker:		.word	0x04030201
extension_marker:	.word	0x45454545
extension_table_offset:	.word	extension_table
pe_header_offset:	.word	PE_HEADER_OFFSET	// where the DOS header keeps it, too

	.section .extension_table, "a", %progbits
	.balign	4
	.global	extension_table, kernel_bss_size
extension_table:	.word	(.Lend_of_list - extension_table) / 4
			.ascii	"KVSZ"
			.word	unpacked_size_word
kernel_bss_size:	.word	given_kernel_bss_size
kernel_offset:		.word	KERNEL_OFFSET
heap_size:		.word	HEAP_SIZE
.Lend_of_list:		.word	0
