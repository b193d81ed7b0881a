// Which cache routines serve which processor.
#include "boot/cache_routines.inc"

// Jumps to one slot of the first row that matches this processor. Reached by a branch, so lr
// still leads to the entry point's caller.
// In:      r3 = ROW_ENABLE, ROW_DISABLE or ROW_CLEAN.
// Out:     r9 = MIDR, r12 = the row.
// Changes: r1, r2.
begin_routine run_cache_routine_for_cpu
	mrc	MIDR(r9)
	run_address r12, cpu_cache_routine_table
1:	ldm	r12, {r1, r2}
	eor	r1, r1, r9
	tst	r1, r2
	addeq	pc, r12, r3
	add	r12, r12, #ROW_SIZE
	b	1b
end_routine run_cache_routine_for_cpu

.macro slot operation, family
	.ifc	\family, none
	return
	.else
	b	\operation\()_\family
	.endif
.endm

.macro row id, mask, enable, disable, clean
	.word	\id, \mask
	slot	enable_caches, \enable
	slot	disable_caches, \disable
	slot	clean_caches, \clean
.endm

// A row matches when MIDR equals `id` in the bits of `mask`. The first match wins, so single
// cores come before their architecture. The slots are instructions, run in place.
begin_routine cpu_cache_routine_table
	//  id          mask        enable      disable     clean
	row 0x41000000, 0xFF00F000, none,       none,       none		// before ARM7
	row 0x41007000, 0xFFF8FE00, none,       none,       none		// ARM700, ARM710
	row 0x41807200, 0xFFFFFF00, v4,         v4,         none		// ARM720T
	row 0x41007400, 0xFF00FF00, pu_unified, pu_unified, pu_unified		// ARM74x
	row 0x41009400, 0xFF00FF00, pu_split,   pu_split,   pu_split		// ARM94x
	row 0x41069260, 0xFF0FFFF0, v4,         v4,         v5tej		// ARM926EJ-S
	row 0x00007000, 0x0000F000, none,       none,       none		// other ARM7
	row 0x4401A100, 0xFFFFFFE0, v4,         v4,         v4_by_reading	// DEC StrongARM
	row 0x6901B110, 0xFFFFFFF0, v4,         v4,         v4_by_reading	// Intel StrongARM
	row 0x56056900, 0xFFFFFF00, v4,         v4,         v4_by_reading	// Marvell 0x69x
	row 0x56158000, 0xFFFFF000, v4,         v4,         v5tej		// Marvell 0x8xx
	row 0x56050000, 0xFF0F0000, v4,         v4,         v5tej		// other Marvell ARMv5TE
	row 0x66015261, 0xFF01FFF1, faraday,    v4,         faraday		// FA526
	row 0x00020000, 0x000F0000, v4,         v4,         v4_by_reading	// ARMv4T
	row 0x00050000, 0x000F0000, v4,         v4,         v4_by_reading	// ARMv5TE
	row 0x00060000, 0x000F0000, v4,         v4,         v5tej		// ARMv5TEJ
	row 0x0007B000, 0x000FF000, v6,         v4,         v6			// ARM11
	row 0x000F0000, 0x000F0000, v7,         v7,         v7			// CPUID scheme
	row 0x00000000, 0x00000000, none,       none,       none		// all others
end_routine cpu_cache_routine_table
