// The 32-bit division routines of the ARM run-time ABI. Those of libgcc return with BX, which
// ARMv4 lacks.
#include <cstdint>

#include "decompress/halt.h"

namespace {

// The ABI wants the quotient in r0 and the remainder in r1, which is how a 64-bit value returns.
uint64_t in_r0_and_r1(uint32_t quotient, uint32_t remainder) {
  return uint64_t{remainder} << 32 | quotient;
}

uint32_t negate_if(bool negate, uint32_t value) { return negate ? 0 - value : value; }

uint32_t magnitude(int32_t value) { return negate_if(value < 0, static_cast<uint32_t>(value)); }

}  // namespace

extern "C" {

uint64_t __aeabi_uidivmod(uint32_t dividend, uint32_t divisor) {
  if (divisor == 0) {
    report_division_by_zero();
  }
  uint32_t quotient = 0;
  for (int bit = 31; bit >= 0; --bit) {
    if (dividend >> bit >= divisor) {
      dividend -= divisor << bit;
      quotient |= 1U << bit;
    }
  }
  return in_r0_and_r1(quotient, dividend);
}

uint32_t __aeabi_uidiv(uint32_t dividend, uint32_t divisor) {
  return static_cast<uint32_t>(__aeabi_uidivmod(dividend, divisor));
}

uint64_t __aeabi_idivmod(int32_t dividend, int32_t divisor) {
  const uint64_t result = __aeabi_uidivmod(magnitude(dividend), magnitude(divisor));
  return in_r0_and_r1(negate_if((dividend < 0) != (divisor < 0), static_cast<uint32_t>(result)),
                      negate_if(dividend < 0, static_cast<uint32_t>(result >> 32)));
}

int32_t __aeabi_idiv(int32_t dividend, int32_t divisor) {
  return static_cast<int32_t>(__aeabi_idivmod(dividend, divisor));
}

}  // extern "C"
