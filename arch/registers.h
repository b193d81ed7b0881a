// Names of the processor's registers and bits, shared by assembly and C++.
//
// A CP15 name expands to the operands of MRC or MCR around the core register `rt`:
//   mrc SCTLR(r0)
#pragma once

// clang-format off

// Program status registers.
#define PSR_MODE_MASK           0x1F
#define PSR_MODE_SVC            0x13
#define PSR_MODE_HYP            0x1A
#define PSR_MODE_PRIVILEGED     0x03  // both bits are clear in user mode only
#define PSR_FIQ_MASKED          (1 << 6)
#define PSR_IRQ_MASKED          (1 << 7)
#define PSR_ABORT_MASKED        (1 << 8)

// Identification.
#define MIDR(rt)                p15, 0, rt, c0, c0, 0
#define CTR(rt)                 p15, 0, rt, c0, c0, 1
#define MPIDR(rt)               p15, 0, rt, c0, c0, 5
#define ID_PFR1(rt)             p15, 0, rt, c0, c1, 1
#define ID_MMFR0(rt)            p15, 0, rt, c0, c1, 4
#define ID_MMFR1(rt)            p15, 0, rt, c0, c1, 5
#define ID_ISAR4(rt)            p15, 0, rt, c0, c2, 4

#define CTR_DMINLINE_SHIFT      16    // ARMv7 format: log2 of the smallest line, in words
#define CTR_DMINLINE_MASK       0xF
#define CTR_DSIZE_SHIFT         18    // older format: the data cache holds 512 << field bytes
#define CTR_DSIZE_MASK          0x7
#define CTR_DSIZE_PLUS_HALF     (1 << 14)
#define CTR_DLEN_SHIFT          12    // older format: a line holds 8 << field bytes
#define CTR_DLEN_MASK           0x3
#define ID_PFR1_GIC             0xF0000000
#define ID_MMFR0_VMSA           0x0000000F
#define ID_MMFR0_VMSA_LPAE      5     // first level with long descriptors
#define ID_MMFR0_VMSA_HIGHEST   7     // the field is signed
#define ID_MMFR1_WHOLE_CACHE    0x000F0000
#define ID_ISAR4_BARRIERS       0x000F0000

// System control. HSCTLR has M, C, CP15BEN, I and TE in the same places.
#define SCTLR(rt)               p15, 0, rt, c1, c0, 0
#define SCTLR_M                 (1 << 0)   // MMU or protection unit
#define SCTLR_A                 (1 << 1)   // alignment faults
#define SCTLR_C                 (1 << 2)   // data cache
#define SCTLR_W                 (1 << 3)   // write buffer
#define SCTLR_P                 (1 << 4)   // 32-bit exception handlers
#define SCTLR_D                 (1 << 5)   // 32-bit data addresses, up to ARMv6
#define SCTLR_CP15BEN           (1 << 5)   // CP15 barrier operations, from ARMv7
#define SCTLR_ITD               (1 << 7)
#define SCTLR_SED               (1 << 8)
#define SCTLR_I                 (1 << 12)  // instruction cache
#define SCTLR_RR                (1 << 14)  // round-robin replacement
#define SCTLR_WXN               (1 << 19)
#define SCTLR_UWXN              (1 << 20)
#define SCTLR_U                 (1 << 22)  // unaligned accesses
#define SCTLR_TRE               (1 << 28)  // TEX remapping
#define SCTLR_TE                (1 << 30)  // exceptions in Thumb state

// Translation.
#define TTBR0(rt)               p15, 0, rt, c2, c0, 0
#define TTBCR(rt)               p15, 0, rt, c2, c0, 2
#define DACR(rt)                p15, 0, rt, c3, c0, 0

#define TTBCR_N                 0x7
#define TTBCR_PD0               (1 << 4)
#define TTBCR_EAE               0x80000000
#define DACR_ALL_MANAGER        0xFFFFFFFF
#define DACR_DOMAIN_0_CLIENT    0xFFFFFFFD  // the other domains stay managers

// Short-format section descriptors.
#define SECTION_SHIFT           20
#define SECTION_SIZE            (1 << SECTION_SHIFT)
#define SECTION_TYPE            0x2
#define SECTION_BUFFERABLE      (1 << 2)
#define SECTION_CACHEABLE       (1 << 3)
#define SECTION_XN              (1 << 4)   // before ARMv6 this bit should be one
#define SECTION_READ_WRITE      (3 << 10)

// Protection unit. A core with one cache has the data-side registers only.
#define PU_DATA_CACHEABLE(rt)   p15, 0, rt, c2, c0, 0
#define PU_CODE_CACHEABLE(rt)   p15, 0, rt, c2, c0, 1
#define PU_BUFFERABLE(rt)       p15, 0, rt, c3, c0, 0
#define PU_DATA_ACCESS(rt)      p15, 0, rt, c5, c0, 0
#define PU_CODE_ACCESS(rt)      p15, 0, rt, c5, c0, 1
#define PU_DATA_REGION_7(rt)    p15, 0, rt, c6, c7, 0
#define PU_CODE_REGION_7(rt)    p15, 0, rt, c6, c7, 1

#define PU_REGION_WHOLE_SPACE   0x3F       // base 0, 4 GiB, enabled
#define PU_ONLY_REGION_7        (1 << 7)
#define PU_REGION_7_FULL_ACCESS (3 << 14)

// Cache, predictor and TLB maintenance, and the barriers that every core has in CP15.
#define INVALIDATE_PU_CACHE(rt) p15, 0, rt, c7, c0, 0
#define ICIALLU(rt)             p15, 0, rt, c7, c5, 0
#define CP15ISB(rt)             p15, 0, rt, c7, c5, 4
#define BPIALL(rt)              p15, 0, rt, c7, c5, 6
#define INVALIDATE_DCACHE(rt)   p15, 0, rt, c7, c6, 0
#define INVALIDATE_CACHES(rt)   p15, 0, rt, c7, c7, 0
#define CP15DSB(rt)             p15, 0, rt, c7, c10, 4  // "drain write buffer" before ARMv6
#define FLUSH_DCACHE(rt)        p15, 0, rt, c7, c14, 0  // flush: clean and invalidate
#define DCCIMVAC(rt)            p15, 0, rt, c7, c14, 1
#define FLUSH_DCACHE_ENTRY(rt)  p15, 0, rt, c7, c14, 2
#define TEST_FLUSH_DCACHE(rt)   p15, 0, rt, c7, c14, 3
#define FLUSH_UNIFIED_CACHE(rt) p15, 0, rt, c7, c15, 0
#define TLBIALL(rt)             p15, 0, rt, c8, c7, 0

#define DCACHE_INDEX_SHIFT      26         // operand of FLUSH_DCACHE_ENTRY
#define DCACHE_LAST_INDEX       63
#define DCACHE_SEGMENT_SHIFT    5
#define DCACHE_LAST_SEGMENT     7

// The generic timer, and two registers for any use. The benchmark needs them.
#define CNTPCT(low, high)       p15, 0, low, high, c14
#define CNTP_TVAL(rt)           p15, 0, rt, c14, c2, 0
#define TPIDRURW(rt)            p15, 0, rt, c13, c0, 2
#define TPIDRPRW(rt)            p15, 0, rt, c13, c0, 4

// Hyp mode.
#define VPIDR(rt)               p15, 4, rt, c0, c0, 0
#define VMPIDR(rt)              p15, 4, rt, c0, c0, 5
#define HSCTLR(rt)              p15, 4, rt, c1, c0, 0
#define HCR(rt)                 p15, 4, rt, c1, c1, 0
#define HDCR(rt)                p15, 4, rt, c1, c1, 1
#define HCPTR(rt)               p15, 4, rt, c1, c1, 2
#define HSTR(rt)                p15, 4, rt, c1, c1, 3
#define HVBAR(rt)               p15, 4, rt, c12, c0, 0
#define ICC_HSRE(rt)            p15, 4, rt, c12, c9, 5
#define ICH_HCR(rt)             p15, 4, rt, c12, c11, 0

#define HDCR_HPMN               0x1F
#define HVBAR_ALIGNMENT         32
#define ICC_HSRE_SRE            (1 << 0)
#define ICC_HSRE_ENABLE         (1 << 3)

// Calls on a debug monitor.
#define SEMIHOSTING_CALL        0x123456
#define SEMIHOSTING_WRITE_TEXT  0x04
#define SEMIHOSTING_ENTER_SVC   0x17
#define SEMIHOSTING_EXIT        0x18
#define SEMIHOSTING_EXIT_SUCCESS 0x20026
#define SEMIHOSTING_EXIT_FAILURE 0x20023

// clang-format on
