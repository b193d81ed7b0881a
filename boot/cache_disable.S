// Turning the MMU or protection unit and the data cache off. The instruction cache stays as it is.
#include "boot/cache_routines.inc"

// Leaves r0 = 0 for the operations that follow.
.macro clear_sctlr_bits bits
	mrc	SCTLR(r0)
	bic	r0, r0, #\bits
	mcr	SCTLR(r0)
	mov	r0, #0
.endm

// Changes: r0-r3, r9, r12. The same holds for each disable_caches_* routine.
// Assumes: a privileged mode; memory mapped one to one; all that matters has been cleaned, for
//          dirty lines are dropped.
begin_routine disable_caches
	mov	r3, #ROW_DISABLE
	b	run_cache_routine_for_cpu
end_routine disable_caches

// Cores with an MMU, up to ARM11. Contract: disable_caches.
begin_routine disable_caches_v4
	clear_sctlr_bits (SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	INVALIDATE_CACHES(r0)
	mcr	TLBIALL(r0)
	return
end_routine disable_caches_v4

// Cores of the CPUID scheme. Contract: disable_caches, with the CP15 barriers allowed.
begin_routine disable_caches_v7
	clear_sctlr_bits (SCTLR_M | SCTLR_C)
	mcr	TLBIALL(r0)
	mcr	BPIALL(r0)
	mcr	CP15DSB(r0)			// both are complete before anything more is fetched
	mcr	CP15ISB(r0)
	return
end_routine disable_caches_v7

// Protection unit with separate caches. Contract: disable_caches.
begin_routine disable_caches_pu_split
	clear_sctlr_bits (SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	CP15DSB(r0)
	mcr	INVALIDATE_DCACHE(r0)
	mcr	ICIALLU(r0)
	return
end_routine disable_caches_pu_split

// Protection unit with one cache. Contract: disable_caches.
begin_routine disable_caches_pu_unified
	clear_sctlr_bits (SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	INVALIDATE_PU_CACHE(r0)
	return
end_routine disable_caches_pu_unified
