// The smallest hypervisor: it lets the start-up work in SVC mode and still come back to Hyp mode
// for the kernel. No stack, no variables.
#include "arch/assembly.inc"

#define HVC_SET_VECTOR_BASE	0
#define HVC_JUMP_IN_HYP		1
	.equ	hvc_bad_call_code, 0x0BADCA11

// The stub's Hyp vectors. Any exception but a call from below stays in its slot.
begin_routine hyp_trap_vector_table, alignment=HVBAR_ALIGNMENT
	b	.				// not used
	b	.				// undefined instruction
	b	.				// hypervisor call from Hyp mode
	b	.				// prefetch abort
	b	.				// data abort
	b	hyp_call_dispatch		// hypervisor call from a lower mode
	b	.				// IRQ
	b	.				// FIQ
end_routine hyp_trap_vector_table

// In Hyp mode, installs the stub and makes Hyp mode transparent to the modes below, then returns
// still in Hyp mode. In any other mode, returns at once.
// Changes: r4 (left holding the mode field) and, in Hyp mode, r7.
// Assumes: in Hyp mode, its MMU is off.
begin_routine prepare_hyp_mode
	test_hyp_mode cpsr, r4
	return	ne

	run_address r7, hyp_trap_vector_table
	mcr	HVBAR(r7)

	// No traps, no second stage of translation, no interrupts routed here, no Hyp caches.
	mov	r7, #0
	mcr	HCR(r7)
	mcr	HCPTR(r7)
	mcr	HSTR(r7)
	mcr	HSCTLR(r7)

	mrc	HDCR(r7)
	and	r7, r7, #HDCR_HPMN
	mcr	HDCR(r7)

	// After a reset into Hyp mode the SCTLR of the lower modes is unknown.
	mrc	SCTLR(r7)
	orr	r7, r7, #SCTLR_CP15BEN
	bic	r7, r7, #SCTLR_ITD | SCTLR_SED
	bic	r7, r7, #SCTLR_WXN | SCTLR_UWXN
	mcr	SCTLR(r7)

	// The lower modes read these two in place of the real ones.
	mrc	MIDR(r7)
	mcr	VPIDR(r7)
	mrc	MPIDR(r7)
	mcr	VMPIDR(r7)

	mrc	ID_PFR1(r7)
	tst	r7, #ID_PFR1_GIC
	return	eq

	// A higher level may keep the GIC's system registers off; ICH_HCR would then trap.
	mrc	ICC_HSRE(r7)
	orr	r7, r7, #ICC_HSRE_SRE | ICC_HSRE_ENABLE
	mcr	ICC_HSRE(r7)
	armv7_only isb
	mrc	ICC_HSRE(r7)
	tst	r7, #ICC_HSRE_SRE
	return	eq

	mov	r7, #0
	mcr	ICH_HCR(r7)
	return
end_routine prepare_hyp_mode

// Answers a hypervisor call from a lower mode.
// In:      r0 = function, r1 = its argument.
// Out:     r0 = 0, or hvc_bad_call_code for an unknown function. No other register changes.
// Assumes: Hyp mode, MMU off.
begin_routine hyp_call_dispatch
	cmp	r0, #HVC_JUMP_IN_HYP
	armv7_only bxeq r1
	cmp	r0, #HVC_SET_VECTOR_BASE
	mcreq	HVBAR(r1)
	ldrne	r0, =hvc_bad_call_code
	armv7_only eret
end_routine hyp_call_dispatch

// In:      r0 = run address of a Hyp vector table.
// Out:     r0 = 0.
// Changes: r1.
// Assumes: a mode below Hyp, the stub installed. In Hyp mode the call goes to slot 2 of HVBAR.
begin_routine hvc_set_vector_base
	mov	r1, r0
	mov	r0, #HVC_SET_VECTOR_BASE
	armv7_only hvc 0
	return
end_routine hvc_set_vector_base

// Goes on in Hyp mode at another address.
// In:      r0 = that address; bit 0 selects Thumb state.
// Changes: r0, r1.
// Assumes: a mode below Hyp, the stub installed. It then never returns.
begin_routine hvc_jump_in_hyp
	mov	r1, r0
	mov	r0, #HVC_JUMP_IN_HYP
	armv7_only hvc 0
	return
end_routine hvc_jump_in_hyp
