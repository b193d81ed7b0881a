// From the boot loader's jump to the unpacked kernel. The UEFI road joins at
// fix_addresses_and_clear_bss. image.ld sets the order of these routines and says why.
#include "boot/startup_state.inc"

// rd = the size of the unpacked kernel, whose word may lie at any byte. Changes r0 and r1.
.macro load_unpacked_size rd
	follow_distance r0, distance_to_unpacked_size_word, r1
	ldrb	\rd, [r0]
	.irp	byte, 1, 2, 3
	ldrb	r1, [r0, #\byte]
	orr	\rd, \rd, r1, lsl #8 * \byte
	.endr
.endm

// The direct road.
// In:      r1 = machine number, r2 = device tree or other boot data.
// Assumes: SVC or Hyp mode, or user mode under a debug monitor; MMU and data cache off.
// Goes on to check_image_placement in SVC mode with IRQ and FIQ masked, and with either the
// caches on or caches_off_flag set.
begin_routine startup_entry
	mrs	r9, cpsr
	bl	prepare_hyp_mode		// first, as it changes r4 and r7
	mov	machine_number, r1
	mov	fdt_addr, r2

	tst	r9, #PSR_MODE_PRIVILEGED
	bne	1f
	mov	r0, #SEMIHOSTING_ENTER_SVC
	svc	#SEMIHOSTING_CALL
1:	enter_svc_mode
	msr	spsr_cxsf, r9

	reset_stack r0, r1
	and	r0, pc, #MEMORY_START_MASK
	mov	r1, fdt_addr
	bl	validate_memory_start
	add	kernel_dest, r0, #KERNEL_OFFSET

	// The section map goes just below the kernel. When that may be inside this image, it has to
	// wait until the image has moved away.
early_caches_test:
	adr	r0, early_caches_test
	follow_distance r1, distance_to_early_caches_bound, r2
	cmp	r0, kernel_dest
	cmplo	kernel_dest, r1
	blo	.Ldefer_caches

	// It also waits when a copy of the image would land outside the cached window, where memory
	// is execute-never: the window is empty in the last 256 MiB of the address space, and a huge
	// kernel fills it.
	load_unpacked_size r2
	sub	r0, kernel_dest, #SECTION_MAP_SIZE
	cmp	r0, #-CACHED_WINDOW_SIZE
	cmplo	r2, #CACHED_WINDOW_SIZE - SECTION_SIZE
	bhs	.Ldefer_caches

	bl	enable_caches
	b	check_image_placement
.Ldefer_caches:
	orr	kernel_dest, kernel_dest, #caches_off_flag
	b	check_image_placement
end_routine startup_entry

// Decides whether the image is in the kernel's way. A copy of the image starts again here.
// In:      the start-up state.
// Changes: r0, r1, r5, r6, sp.
// Assumes: SVC mode; caches as caches_off_flag says.
// Goes on to fix_addresses_and_clear_bss or to move_image_above_kernel.
begin_routine check_image_placement
	reset_stack r5, r0
	load_unpacked_size r6
	bic	r1, kernel_dest, #caches_off_flag
	add	r6, r1, r6

	add	r0, r5, #HEAP_SIZE + SECTION_MAP_SIZE
	cmp	r1, r0
	bhs	fix_addresses_and_clear_bss	// the kernel and its map lie above the heap

	run_address r0, fix_addresses_and_clear_bss
	cmp	r6, r0
	bls	fix_addresses_and_clear_bss	// the kernel ends below all that has yet to run

	b	move_image_above_kernel
end_routine check_image_placement

// Copies the file, from check_image_placement on, to just above the kernel's end.
// In:      the start-up state; r6 = the end of the unpacked kernel.
// Changes: r0-r3, r5, r6, r9-r12, lr.
// Assumes: SVC mode; caches as caches_off_flag says.
// Goes on to the copy's check_image_placement.
begin_routine move_image_above_kernel
	add	r6, r6, #MOVE_GAP
	bic	r6, r6, #MOVE_ALIGNMENT - 1	// r6: start of the copy
	run_address r5, check_image_placement
	bic	r5, r5, #MOVE_BLOCK_SIZE - 1	// r5: start of the source

	// The copy may overwrite the hyp stub, so this is the last chance to call it here.
	test_hyp_mode spsr, r0
	bne	1f
	run_address r0, hyp_trap_vector_table
	sub	r0, r0, r5
	add	r0, r0, r6
	bl	hvc_set_vector_base

	// Backwards, because the copy lies above the source and may overlap it.
1:	follow_distance r0, distance_to_image_end, r1
	sub	r0, r0, r5
	add	r0, r0, #MOVE_BLOCK_SIZE - 1
	bic	r0, r0, #MOVE_BLOCK_SIZE - 1
	add	lr, r5, r0
	add	r6, r6, r0
2:	ldmdb	lr!, {r0-r3, r9-r12}
	stmdb	r6!, {r0-r3, r9-r12}
	cmp	lr, r5
	bhi	2b

	mov	r0, r6
	sub	r6, r6, r5			// r6: how far the image has moved
	follow_distance r1, distance_to_stack_top, r2
	add	r1, r1, r6
	bl	clean_caches_range

	run_address r0, check_image_placement
	add	pc, r0, r6
end_routine move_image_above_kernel

// Makes the address table and bss ready for C++ code. Both roads pass here, once.
// In:      the start-up state; sp set.
// Changes: r0-r3, r5, r6.
// Assumes: SVC or Hyp mode; MMU and caches in any state.
// Goes on to unpack_and_start_kernel.
begin_routine fix_addresses_and_clear_bss
load_offset	.req r0
	run_address r0, startup_link_words
	ldm	r0, {r1-r3, r5, r6}
	subs	load_offset, r0, r1
	add	r2, r2, load_offset		// r2 to r3: bss
	add	r3, r3, load_offset
	add	r5, r5, load_offset		// r5 to r6: global_offset_table
	add	r6, r6, load_offset
	beq	2f

1:	ldr	r1, [r5]
	add	r1, r1, load_offset
	str	r1, [r5], #4
	cmp	r5, r6
	blo	1b
	.unreq	load_offset

	// The last pass runs 8 bytes into the bottom of the stack, which is empty.
2:	mov	r0, #0
	mov	r1, #0
	mov	r5, #0
	mov	r6, #0
3:	stmia	r2!, {r0, r1, r5, r6}
	cmp	r2, r3
	blo	3b
	b	unpack_and_start_kernel
end_routine fix_addresses_and_clear_bss

// Unpacks the kernel and enters it in the mode in which the image was entered.
// In:      the start-up state; sp set; the address table and bss ready.
// Assumes: SVC mode, or Hyp mode under the firmware's translation; caches as caches_off_flag says.
// Never returns.
begin_routine unpack_and_start_kernel
	tst	kernel_dest, #caches_off_flag
	bic	kernel_dest, kernel_dest, #caches_off_flag
	blne	enable_caches

	mov	r0, kernel_dest
	follow_distance r1, distance_to_stack_top, r2
	add	r2, r1, #HEAP_SIZE
	mov	r3, machine_number
	bl	unpack_payload

	load_unpacked_size r2
	mov	r0, kernel_dest
	add	r1, kernel_dest, r2
	bl	clean_caches_range

	// No stack from here on: what the data cache holds of it may never reach memory.
	bl	disable_caches

	test_hyp_mode spsr, r0
	bne	jump_to_kernel

	// From SVC mode, the first call installs the vectors and the second goes through them. Still
	// in Hyp mode, they are installed already and the first call enters the kernel.
	run_address r0, handoff_hyp_vectors
	bl	hvc_set_vector_base
	armv7_only hvc 0
	b	.
end_routine unpack_and_start_kernel

// The start-up's only absolute addresses, then its distances to what lies beyond the payload.
	.section .startup.startup_link_words, "a", %progbits
	.balign	4
	.global	startup_link_words, distance_to_stack_top
startup_link_words:
	.word	startup_link_words
	.word	bss_start, bss_end
	.word	global_offset_table, global_offset_table_end
	.size	startup_link_words, . - startup_link_words

distance_to_stack_top:		.word	stack_top - .
distance_to_image_end:		.word	image_end - .
distance_to_early_caches_bound:	.word	bss_end + EARLY_CACHES_DISTANCE - .
distance_to_unpacked_size_word:	.word	unpacked_size_word - .
