#include "arch/assembly.inc"

// A kernel that notes the time at which it was entered, and powers off.
// Out:     in the three words below it, the probe's two readings and its own.
// Assumes: a privileged mode, on a core with the generic timer.
begin_routine kernel_entry
	armv7_only mrrc CNTPCT(r2, r3)
	mrc	TPIDRURW(r0)
	mrc	TPIDRPRW(r1)
	adr	r3, kernel_entry
	stmdb	r3, {r0-r2}
	mov	r0, #SEMIHOSTING_EXIT
	ldr	r1, =SEMIHOSTING_EXIT_SUCCESS
	svc	#SEMIHOSTING_CALL
end_routine kernel_entry
