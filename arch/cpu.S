// The routines of cpu.h. All follow the procedure-call standard, change r0 only, use no stack and
// run with the MMU and the caches in any state.
#include "arch/assembly.inc"

// Out: r0 = CPSR. Any mode.
begin_routine read_cpsr, prefix=.text
	mrs	r0, cpsr
	return
end_routine read_cpsr

// Out: r0 = SCTLR. Any privileged mode.
begin_routine read_sctlr, prefix=.text
	mrc	SCTLR(r0)
	return
end_routine read_sctlr

// Out: r0 = HSCTLR. Hyp mode.
begin_routine read_hsctlr, prefix=.text
	mrc	HSCTLR(r0)
	return
end_routine read_hsctlr

// Out: r0 = ID_MMFR0. Any privileged mode.
begin_routine read_id_mmfr0, prefix=.text
	mrc	ID_MMFR0(r0)
	return
end_routine read_id_mmfr0

// In: r0 = the reason, left there for a debugger. Any mode. Never returns.
begin_routine halt_processor, prefix=.text
	b	.
end_routine halt_processor
