// The last instructions before the kernel's first, and the UEFI stub's way into the start-up.
#include "boot/startup_state.inc"

// Hyp vectors that turn a hypervisor call into the jump to the kernel. Any other exception stays
// in its slot.
// In:      the start-up state.
begin_routine handoff_hyp_vectors, alignment=HVBAR_ALIGNMENT
	b	.				// not used
	b	.				// undefined instruction
	b	hyp_mmu_off_and_jump		// hypervisor call from Hyp mode
	b	.				// prefetch abort
	b	.				// data abort
	b	jump_to_kernel			// hypervisor call from a lower mode
	b	.				// IRQ
	b	.				// FIQ
end_routine handoff_hyp_vectors

// In:      the start-up state, caches_off_flag clear.
// Out:     r0 = 0, r1 = machine number, r2 = device tree, at the kernel's first byte.
// Assumes: SVC or Hyp mode with that mode's MMU and data cache off; the kernel is in memory.
begin_routine jump_to_kernel
	mov	r0, #0
	mov	r1, machine_number
	mov	r2, fdt_addr
	mov	pc, kernel_dest
end_routine jump_to_kernel

// In:      the start-up state, caches_off_flag clear.
// Changes: r0.
// Assumes: Hyp mode under the firmware's one-to-one translation; this code is in memory.
// Goes on to jump_to_kernel.
begin_routine hyp_mmu_off_and_jump
	mrc	HSCTLR(r0)
	bic	r0, r0, #SCTLR_M | SCTLR_C
	mcr	HSCTLR(r0)
	armv7_only isb
	b	jump_to_kernel
end_routine hyp_mmu_off_and_jump

// The UEFI road. The stub has made room for the kernel, so the image stays where it is.
// In:      r0 = kernel destination, r1 = device tree, r2 = the tree's size.
// Assumes: an ARMv7 core in SVC or Hyp mode; boot services left; MMU off or mapping one to one.
// Goes on to fix_addresses_and_clear_bss.
begin_routine enter_from_efi_stub
fdt_size	.req r5				// the cache routines and the hyp stub keep r5
	mov	kernel_dest, r0
	mov	fdt_addr, r1
	mov	fdt_size, r2

	// The cache routines enable their CP15 barriers in SCTLR, but Hyp mode obeys HSCTLR.
	test_hyp_mode cpsr, r0
	bne	1f
	mrc	HSCTLR(r0)
	orr	r0, r0, #SCTLR_CP15BEN
	mcr	HSCTLR(r0)
	armv7_only isb

	// The firmware loaded this image through its caches. What runs after they are turned off
	// has to be in memory.
1:	run_address r0, fix_addresses_and_clear_bss
	run_address r1, handoff_code_end
	bl	clean_caches_range

	mrs	r0, cpsr
	msr	spsr_cxsf, r0
	test_hyp_mode cpsr, r0
	bne	.Lnot_hyp
	mrc	HSCTLR(r0)
	tst	r0, #SCTLR_M
	beq	.Lhyp_without_mmu

	// Stay in Hyp mode, under the firmware's translation and caches. The vectors are A32 code.
	bic	r0, r0, #SCTLR_TE
	mcr	HSCTLR(r0)
	run_address r0, handoff_hyp_vectors
	mcr	HVBAR(r0)
	armv7_only isb
	b	.Lclean_tree

.Lhyp_without_mmu:
	mov	r6, kernel_dest
	bl	prepare_hyp_mode
	orr	kernel_dest, r6, #caches_off_flag
	enter_svc_mode
	mov	r0, #PSR_MODE_HYP
	msr	spsr_cxsf, r0
	b	.Lclean_tree

.Lnot_hyp:
	mrc	SCTLR(r0)
	tst	r0, #SCTLR_M
	orreq	kernel_dest, kernel_dest, #caches_off_flag

.Lclean_tree:
	mov	r0, fdt_addr
	add	r1, fdt_addr, fdt_size
	bl	clean_caches_range
	.unreq	fdt_size

	reset_stack r0, r1
	mov	machine_number, #0xFFFFFFFF
	b	fix_addresses_and_clear_bss
end_routine enter_from_efi_stub
