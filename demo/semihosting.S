#include "arch/assembly.inc"

// In:      r0 = operation, r1 = its argument.
// Changes: r0, r2.
// Assumes: a privileged mode, under a debug monitor. MMU and caches in any state.
begin_routine semihosting_call, prefix=.text
	mov	r2, lr				// a monitor may let the call be taken as an exception
	svc	#SEMIHOSTING_CALL
	mov	pc, r2
end_routine semihosting_call
