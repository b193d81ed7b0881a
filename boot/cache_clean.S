// Making what was written through the data cache visible in memory and to instruction fetches.
// After a self-move the old image runs these routines, so they must stay small: see image.ld.
#include "boot/cache_routines.inc"

range_end	.req r11

.macro return_if_caches_off
	tst	kernel_dest, #caches_off_flag
	return	ne
.endm

// Cleans at least the given range; most cores clean their whole cache. With caches_off_flag set
// the data cache is left alone.
// In:      r0 = start, r1 = end (exclusive), kernel_dest for its flag.
// Changes: r0-r3, r9-r12. The same holds for each clean_caches_* routine, which finds the range
//          in r0 and range_end.
// Assumes: a privileged mode; in Hyp mode, HSCTLR allows the CP15 barriers.
begin_routine clean_caches_range
	mov	range_end, r1
	mov	r3, #ROW_CLEAN
	b	run_cache_routine_for_cpu
end_routine clean_caches_range

// Cores of the CPUID scheme. Contract: clean_caches_range.
begin_routine clean_caches_v7
	allow_cp15_barriers r1
	mov	r10, #0
	tst	kernel_dest, #caches_off_flag
	bne	.Linstruction_side

	mrc	ID_MMFR1(r1)
	tst	r1, #ID_MMFR1_WHOLE_CACHE
	mcrne	FLUSH_DCACHE(r10)
	bne	.Linstruction_side

	mrc	CTR(r1)
	lsr	r1, r1, #CTR_DMINLINE_SHIFT
	and	r1, r1, #CTR_DMINLINE_MASK
	mov	r2, #4
	lsl	r2, r2, r1			// r2: bytes in a line
	cmp	r0, range_end
	beq	.Linstruction_side

	// Comparing with the last line, not the end, keeps the loop from wrapping past 4 GiB.
	sub	r3, r2, #1
	bic	r0, r0, r3
	sub	r1, range_end, #1
	bic	r1, r1, r3
1:	mcr	DCCIMVAC(r0)
	cmp	r0, r1
	add	r0, r0, r2
	blo	1b

.Linstruction_side:
	mcr	CP15DSB(r10)			// the data is out before instructions are fetched anew
	mcr	ICIALLU(r10)
	mcr	CP15DSB(r10)			// the invalidation is complete before the pipeline refills
	mcr	CP15ISB(r10)
	return
end_routine clean_caches_v7

// ARM11 cores. Contract: clean_caches_range.
begin_routine clean_caches_v6
	mov	r1, #0
	tst	kernel_dest, #caches_off_flag
	mcreq	FLUSH_DCACHE(r1)
	mcr	ICIALLU(r1)
	mcreq	FLUSH_UNIFIED_CACHE(r1)
	mcr	CP15DSB(r1)
	return
end_routine clean_caches_v6

// Cores with the test-and-clean operation. Contract: clean_caches_range.
begin_routine clean_caches_v5tej
	return_if_caches_off
1:	mrc	TEST_FLUSH_DCACHE(APSR_nzcv)	// sets Z once no dirty line is left
	bne	1b
	mov	r1, #0
	mcr	ICIALLU(r1)
	mcr	CP15DSB(r1)
	return
end_routine clean_caches_v5tej

// The FA526. Contract: clean_caches_range.
begin_routine clean_caches_faraday
	return_if_caches_off
	mov	r1, #0
	mcr	FLUSH_DCACHE(r1)
	mcr	ICIALLU(r1)
	mcr	CP15DSB(r1)
	return
end_routine clean_caches_faraday

// Cores with no operation that cleans the whole cache: reading twice the cache's size pushes
// every dirty line out. Contract: clean_caches_range; r9 = MIDR; the 64 KiB from here are cached.
begin_routine clean_caches_v4_by_reading
span		.req r2
stride		.req r3
	return_if_caches_off
	mov	span, #0x10000
	mov	stride, #32
	mrc	CTR(r0)
	cmp	r0, r9				// a core without CTR answers with MIDR
	beq	1f

	lsr	r1, r0, #CTR_DSIZE_SHIFT
	and	r1, r1, #CTR_DSIZE_MASK
	mov	span, #2 * 512
	lsl	span, span, r1
	tst	r0, #CTR_DSIZE_PLUS_HALF
	addne	span, span, span, lsr #1
	lsr	r1, r0, #CTR_DLEN_SHIFT
	and	r1, r1, #CTR_DLEN_MASK
	mov	stride, #8
	lsl	stride, stride, r1

1:	run_address r1, clean_caches_v4_by_reading
	bic	r1, r1, #64 - 1			// the longest line
2:	ldr	r0, [r1], stride
	subs	span, span, stride
	bhi	2b
	.unreq	span
	.unreq	stride

	mov	r1, #0
	mcr	ICIALLU(r1)
	mcr	INVALIDATE_DCACHE(r1)
	mcr	CP15DSB(r1)
	return
end_routine clean_caches_v4_by_reading

// Protection unit with separate caches, entry by entry. Contract: clean_caches_range.
begin_routine clean_caches_pu_split
	return_if_caches_off
	mov	r1, #DCACHE_LAST_SEGMENT << DCACHE_SEGMENT_SHIFT
1:	orr	r2, r1, #DCACHE_LAST_INDEX << DCACHE_INDEX_SHIFT
2:	mcr	FLUSH_DCACHE_ENTRY(r2)
	subs	r2, r2, #1 << DCACHE_INDEX_SHIFT
	bhs	2b
	subs	r1, r1, #1 << DCACHE_SEGMENT_SHIFT
	bhs	1b
	mov	r1, #0
	mcr	ICIALLU(r1)
	mcr	CP15DSB(r1)
	return
end_routine clean_caches_pu_split

// Protection unit with one cache, which writes through. Contract: clean_caches_range.
begin_routine clean_caches_pu_unified
	return_if_caches_off
	mov	r1, #0
	mcr	INVALIDATE_PU_CACHE(r1)
	return
end_routine clean_caches_pu_unified
