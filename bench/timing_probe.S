#include "arch/assembly.inc"

// Stands in for the board's output, which is called just before and just after the decoding.
// Out:     TPIDRURW and TPIDRPRW = the counter at the last two calls.
// Changes: r0.
// Assumes: a privileged mode; the timer's compare value is 0, as after a reset.
begin_routine board_puts, prefix=.text
	mrc	TPIDRPRW(r0)
	mcr	TPIDRURW(r0)
	mrc	CNTP_TVAL(r0)			// counts down, and needs no instruction beyond ARMv4
	rsb	r0, r0, #0
	mcr	TPIDRPRW(r0)
	return
end_routine board_puts
