// Turning the caches on. A data cache only works behind an MMU or a protection unit, so these
// routines set one up that maps all memory one to one.
#include "boot/cache_routines.inc"

// Descriptor bits of a cached section.
#define CACHED_V7	(SECTION_TYPE | SECTION_CACHEABLE | SECTION_BUFFERABLE)
#define CACHED_V4	(CACHED_V7 | SECTION_XN)

// A section's base, shifted right by this, is the offset of its descriptor.
#define DESCRIPTOR_OFFSET_SHIFT	(SECTION_SHIFT - 2)

// In:      kernel_dest, caches_off_flag clear. The 16 KiB below it are free for the section map.
// Changes: r0-r3, r6, r9-r12, lr. The same holds for each enable_caches_* routine.
// Assumes: SVC mode; MMU and data cache off.
begin_routine enable_caches
	mov	r3, #ROW_ENABLE
	b	run_cache_routine_for_cpu
end_routine enable_caches

// Writes the section map below the kernel. Cached are a window of 256 MiB that starts at the map,
// and the image's code; all else is uncached and, on ARMv7, execute-never.
// In:      kernel_dest; r6 = CACHED_V4 or CACHED_V7.
// Out:     r3 = the map's base.
// Changes: r0-r2, r9, r10.
// Assumes: MMU off.
begin_routine build_flat_section_map
	sub	r3, kernel_dest, #SECTION_MAP_SIZE
	align_down r3, r3, SECTION_MAP_BITS
	align_down r9, r3, CACHED_WINDOW_BITS	// r9 to r10: the window, empty if r10 wraps
	add	r10, r9, #CACHED_WINDOW_SIZE
	orr	r2, r6, #SECTION_READ_WRITE

	mov	r1, #0				// r1: base of the section
1:	cmp	r1, r9
	cmphs	r10, r1
	orrhi	r0, r1, r2
	orrls	r0, r1, #SECTION_READ_WRITE
	orrls	r0, r0, #SECTION_TYPE | SECTION_XN
	str	r0, [r3, r1, lsr #DESCRIPTOR_OFFSET_SHIFT]
	adds	r1, r1, #SECTION_SIZE
	bcc	1b

	// All code follows startup_entry within 1 MiB, so its section and the next cover every
	// caller of this routine. The last section has no next.
	run_address r1, startup_entry
	align_down r1, r1, SECTION_SHIFT
	orr	r0, r1, r2
	str	r0, [r3, r1, lsr #DESCRIPTOR_OFFSET_SHIFT]
	adds	r1, r1, #SECTION_SIZE
	orrcc	r0, r1, r2
	strcc	r0, [r3, r1, lsr #DESCRIPTOR_OFFSET_SHIFT]
	return
end_routine build_flat_section_map

// Turns on the MMU, the data cache and the write buffer of a core before ARMv7.
// In:      r0 = the other bits of the new SCTLR, r3 = the section map's base.
// Changes: r0, r1.
// Assumes: MMU off.
begin_routine load_ttb_and_enable_mmu, alignment=32
	orr	r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
	mcr	TTBR0(r3)
	mov	r1, #DACR_ALL_MANAGER
	mcr	DACR(r1)
	b	1f

	// These cores have no barrier for the switch. It sits in one cache line, so nothing is
	// fetched meanwhile, and the return waits for it by depending on the value read back.
	.balign	32
1:	mcr	SCTLR(r0)
	mrc	SCTLR(r0)
	sub	pc, lr, r0, lsr #32
end_routine load_ttb_and_enable_mmu

// ARMv4 and ARMv5 cores with an MMU. Contract: enable_caches.
begin_routine enable_caches_v4
	mov	r12, lr
	mov	r6, #CACHED_V4
	bl	build_flat_section_map
	mov	r0, #0
	mcr	CP15DSB(r0)			// table walks don't look in the write buffer
	mcr	TLBIALL(r0)
	mrc	SCTLR(r0)
	orr	r0, r0, #SCTLR_I | SCTLR_RR
	orr	r0, r0, #SCTLR_P | SCTLR_D
	bl	load_ttb_and_enable_mmu
	mov	r0, #0
	mcr	TLBIALL(r0)
	mov	pc, r12
end_routine enable_caches_v4

// ARM11 cores. Contract: enable_caches.
begin_routine enable_caches_v6
	mrc	SCTLR(r0)
	bic	r0, r0, #SCTLR_A
	orr	r0, r0, #SCTLR_U
	mcr	SCTLR(r0)
	b	enable_caches_v4
end_routine enable_caches_v6

// The FA526. Contract: enable_caches.
begin_routine enable_caches_faraday
	mov	r12, lr
	mov	r6, #CACHED_V4
	bl	build_flat_section_map
	mov	r0, #0
	mcr	INVALIDATE_CACHES(r0)
	mcr	CP15DSB(r0)
	mcr	TLBIALL(r0)
	mrc	SCTLR(r0)
	orr	r0, r0, #SCTLR_I
	bl	load_ttb_and_enable_mmu
	mov	r0, #0
	mcr	TLBIALL(r0)
	mov	pc, r12
end_routine enable_caches_faraday

// Cores of the CPUID scheme, ARM1176 and ARM11 MPCore among them. One without an MMU gets only
// its caches. Contract: enable_caches.
begin_routine enable_caches_v7
has_mmu		.req r11
	allow_cp15_barriers r0
	mov	r12, lr
	mrc	ID_MMFR0(has_mmu)
	ands	has_mmu, has_mmu, #ID_MMFR0_VMSA
	movne	r6, #CACHED_V7
	blne	build_flat_section_map

	mov	r2, #0
	mcr	CP15DSB(r2)			// the map is in memory before the first walk
	cmp	has_mmu, #0
	mcrne	TLBIALL(r2)

	mrc	SCTLR(r0)
	bic	r0, r0, #SCTLR_TRE
	bic	r0, r0, #SCTLR_A
	orr	r0, r0, #SCTLR_I | SCTLR_RR
	orr	r0, r0, #SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN
	orr	r0, r0, #SCTLR_U
	beq	1f
	.unreq	has_mmu

	orr	r0, r0, #SCTLR_M
	mcr	TTBR0(r3)
	mov	r1, #DACR_DOMAIN_0_CLIENT	// a manager would fetch from execute-never devices
	mcr	DACR(r1)
	mrc	TTBCR(r1)
	bic	r1, r1, #TTBCR_EAE
	bic	r1, r1, #TTBCR_PD0 | TTBCR_N
	mcr	TTBCR(r1)

1:	mcr	CP15ISB(r2)			// the table registers take effect before the MMU
	mcr	SCTLR(r0)
	mrc	SCTLR(r0)
	mcr	CP15ISB(r2)
	mov	pc, r12
end_routine enable_caches_v7

// Protection unit with separate caches. Region 7 outranks the others and gets the whole address
// space. Contract: enable_caches.
begin_routine enable_caches_pu_split
	mov	r0, #PU_REGION_WHOLE_SPACE
	mcr	PU_DATA_REGION_7(r0)
	mcr	PU_CODE_REGION_7(r0)
	mov	r0, #PU_ONLY_REGION_7
	mcr	PU_DATA_CACHEABLE(r0)
	mcr	PU_CODE_CACHEABLE(r0)
	mcr	PU_BUFFERABLE(r0)
	mov	r0, #PU_REGION_7_FULL_ACCESS
	mcr	PU_CODE_ACCESS(r0)
	mcr	PU_DATA_ACCESS(r0)

	mov	r1, #0
	mcr	CP15DSB(r1)
	mcr	ICIALLU(r1)
	mcr	INVALIDATE_DCACHE(r1)
	mrc	SCTLR(r0)
	orr	r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D
	orr	r0, r0, #SCTLR_I
	mcr	SCTLR(r0)
	mcr	ICIALLU(r1)
	mcr	INVALIDATE_DCACHE(r1)
	return
end_routine enable_caches_pu_split

// Protection unit with one cache. Contract: enable_caches.
begin_routine enable_caches_pu_unified
	mov	r0, #PU_REGION_WHOLE_SPACE
	mcr	PU_DATA_REGION_7(r0)
	mov	r0, #PU_ONLY_REGION_7
	mcr	PU_DATA_CACHEABLE(r0)
	mcr	PU_BUFFERABLE(r0)
	mov	r0, #PU_REGION_7_FULL_ACCESS
	mcr	PU_DATA_ACCESS(r0)

	mov	r1, #0
	mcr	INVALIDATE_PU_CACHE(r1)
	mrc	SCTLR(r0)
	orr	r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
	mcr	SCTLR(r0)
	mcr	INVALIDATE_PU_CACHE(r1)
	return
end_routine enable_caches_pu_unified
