/*
 * Runs the cache and MMU routines of the built image on a modelled ARM core and compares the CP15
 * operations they perform with fixed lists. A case sets the ID and control registers, trace_of
 * calls one entry point, and the trace it returns is matched in order. r4 carries the kernel's
 * destination into the routines, with bit 0 set while the caches are off. The section map fills
 * the 0x4000 bytes below that destination and is read back from memory.
 */
#include <gmock/gmock.h>

#include "tests/cpu/traced_cpu.h"

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t load_address = 0x42000000;
constexpr uint32_t kernel_dest = 0x40008000;
constexpr uint32_t caches_off_flag = 1;

// What one group of cores must do at each entry point. An empty trace demands that no traced
// operation happens at all, so a default family describes a core that is left alone.
struct family {
  trace enable;   // from an SCTLR of 0x10000002
  trace disable;  // from an SCTLR of all ones
  trace clean;    // of 0x1000 to 0x1041
  trace clean_with_caches_off;
  uint32_t cached_section = 0;  // the descriptor's low bits, if there is a section map
};

trace flush_of_every_entry() {
  trace operations;
  // Both loops count down because the order is compared too: the first of the 512 operations is
  // entry=fc0000e0 and the last is entry=0.
  for (int segment = 7; segment >= 0; --segment) {
    for (int index = 63; index >= 0; --index) {
      operations.push_back(format("flush entry=%x", uint32_t(index) << 26 | segment << 5));
    }
  }
  return operations;
}

trace mmu_on(const std::string& sctlr) {
  return {"DSB", "drop TLB", "TTBR0=40004000", "DACR=ffffffff", "SCTLR=" + sctlr, "drop TLB"};
}

const trace disable_v4 = {"SCTLR=fffffff2", "drop I and D", "drop TLB"};
const trace instruction_side_v7 = {"DSB", "drop I", "DSB", "CP15 ISB"};

const family uncached = {};
const family arm720 = {mmu_on("1000503f"), disable_v4, {}, {}, 0xC1E};
const family by_reading = {mmu_on("1000503f"), disable_v4, {"drop I", "drop D", "DSB"}, {}, 0xC1E};
const family v5tej = {
    mmu_on("1000503f"), disable_v4, trace(3, "test and flush") + trace{"drop I", "DSB"}, {}, 0xC1E};
const family faraday = {trace{"drop I and D"} + mmu_on("1000100f"),
                        disable_v4,
                        {"flush D", "drop I", "DSB"},
                        {},
                        0xC1E};
const family v6 = {trace{"SCTLR=10400000"} + mmu_on("1040503d"),
                   disable_v4,
                   {"flush D", "drop I", "flush unified", "DSB"},
                   {"drop I", "DSB"},
                   0xC1E};
// Bit 5 of SCTLR goes on first, since traced_cpu refuses the CP15 barriers of an ARMv7 core
// without it. TTBCR starts as all ones and loses bits 31, 4 and 2 to 0, which leaves 7fffffe8.
// DACR ends in binary 01, so domain 0 is a client and the permissions in its descriptors are
// checked.
const family v7 = {{"SCTLR=10000022", "ISB", "DSB", "drop TLB", "TTBR0=40004000", "DACR=fffffffd",
                    "TTBCR=7fffffe8", "CP15 ISB", "SCTLR=40503d", "CP15 ISB"},
                   {"SCTLR=fffffffa", "drop TLB", "drop predictions", "DSB", "CP15 ISB"},
                   trace{"flush line=1000", "flush line=1040"} + instruction_side_v7,
                   instruction_side_v7,
                   0xC0E};
const family pu_unified = {{"data region 7=3f", "TTBR0=80", "DACR=80", "data access=c000",
                            "drop cache", "SCTLR=1000000f", "drop cache"},
                           {"SCTLR=fffffff2", "drop cache"},
                           {"drop cache"}};
const family pu_split = {{"data region 7=3f", "code region 7=3f", "TTBR0=80", "code cacheable=80",
                          "DACR=80", "code access=c000", "data access=c000", "DSB", "drop I",
                          "drop D", "SCTLR=1000102f", "drop I", "drop D"},
                         {"SCTLR=fffffff2", "DSB", "drop D", "drop I"},
                         flush_of_every_entry() + trace{"drop I", "DSB"}};

// Calls an entry point, checks that it keeps the start-up's registers, and returns its trace.
trace trace_of(traced_cpu& cpu, const std::string& entry, uint32_t r4,
               const std::vector<uint32_t>& arguments = {}) {
  // r4 is among them, so the flag in its bit 0 has to survive as well. enable_caches alone may
  // change r6.
  std::vector<int> kept = {4, 5, 7, 8, sp};
  if (entry != "enable_caches") {
    kept.push_back(6);
  }
  cpu.set_reg(4, r4);
  cpu.events.clear();
  cpu.stores.clear();
  const auto before = cpu.regs(kept);
  cpu.call(entry, arguments);
  EXPECT_EQ(cpu.regs(kept), before) << entry;
  // Stores may reach only the 16 KiB map below r4, for 0x40008000 that is 0x40004000 to
  // 0x40007fff. A routine without stores passes too.
  const uint32_t map = r4 - 0x4000;
  EXPECT_THAT(cpu.stores, Each(testing::AllOf(testing::Ge(map), testing::Lt(r4)))) << entry;
  return cpu.events;
}

TEST(CacheRoutines, EachCoreGetsItsRowAndThatRowsOperations) {
  const struct {
    uint32_t midr;
    uint32_t row;
    const family& routines;
  } cores[] = {
      {0x41560610, 1, uncached},    {0x41007100, 2, uncached},    {0x41047100, 2, uncached},
      {0x41807204, 3, arm720},      {0x41807400, 4, pu_unified},  {0x41129401, 5, pu_split},
      {0x41059461, 5, pu_split},    {0x41069265, 6, v5tej},       {0x41807100, 7, uncached},
      {0x44027000, 7, uncached},    {0x4401A105, 8, by_reading},  {0x4401A11B, 8, by_reading},
      {0x6901B119, 9, by_reading},  {0x56056931, 10, by_reading}, {0x56158400, 11, v5tej},
      {0x56251311, 12, v5tej},      {0x66015261, 13, faraday},    {0x66055263, 13, faraday},
      {0x41129200, 14, by_reading}, {0x69054117, 15, by_reading}, {0x66055260, 15, by_reading},
      {0x4106A262, 16, v5tej},      {0x4117B363, 17, v6},         {0x412FC0F1, 18, v7},
      {0x410FB767, 18, v7},         {0x4117C363, 19, uncached},   {0x6901B120, 19, uncached},
  };
  for (const auto& [midr, row, routines] : cores) {
    SCOPED_TRACE(format("MIDR 0x%08x", midr));
    traced_cpu cpu(demo_image(), load_address);
    cpu.cp15["MIDR"] = midr;
    cpu.cp15["SCTLR"] = 0x10000002;
    cpu.cp15["TTBCR"] = 0xFFFFFFFF;
    // The v5tej family repeats its test and flush until the third one reports a clean cache. The
    // call with the caches off comes first and must use up none of the three.
    cpu.dirty_lines = 3;

    EXPECT_EQ(trace_of(cpu, "enable_caches", kernel_dest), routines.enable);
    // Section 0x400 holds kernel_dest, and its entry is at 0x40005000. The mask drops the
    // section's address; memory starts zeroed, so 0 means that no map was written.
    EXPECT_EQ(word_at(cpu.read(0x40004000 + 4 * 0x400, 4), 0) & 0xFFFFF, routines.cached_section);
    EXPECT_EQ(trace_of(cpu, "clean_caches_range", kernel_dest | caches_off_flag, {0x1000, 0x1041}),
              routines.clean_with_caches_off);
    EXPECT_EQ(trace_of(cpu, "clean_caches_range", kernel_dest, {0x1000, 0x1041}), routines.clean);
    // All ones show which bits get cleared. This has to wait until here, because the cleaning
    // calls run with the SCTLR that enable_caches left.
    cpu.cp15["SCTLR"] = 0xFFFFFFFF;
    EXPECT_EQ(trace_of(cpu, "disable_caches", kernel_dest), routines.disable);
    EXPECT_EQ(cpu.reg(12), cpu.at("cpu_cache_routine_table") + 20 * (row - 1));
  }
}

TEST(CacheRoutines, Armv7CoreWithoutAnMmuGetsOnlyItsCaches) {
  traced_cpu cpu(demo_image(), load_address);
  // The lowest digit 0 says that there is no MMU. The default SCTLR of 0x00c50078 gains bits 2, 12
  // and 14 and becomes 0xc5507c, with bit 0 still clear.
  cpu.cp15["ID_MMFR0"] = 0x00210030;
  EXPECT_THAT(trace_of(cpu, "enable_caches", kernel_dest),
              ElementsAre("DSB", "CP15 ISB", "SCTLR=c5507c", "CP15 ISB"));
  EXPECT_THAT(cpu.stores, IsEmpty());
}

TEST(CacheRoutines, Armv6CoreOfTheCpuidSchemeMeetsNoIsbAndFlushesItsWholeCache) {
  traced_cpu cpu(demo_image(), load_address);
  // Replacing the whole map makes SCTLR read as 0, so the trace begins with the write of bit 5.
  // Bits 19 to 16 of ID_ISAR4 are 0, so an ISB instruction would end the run with an error.
  cpu.cp15 = {{"MIDR", 0x410FB022}, {"ID_MMFR1", 0x10020302}, {"ID_ISAR4", 0x141}};
  EXPECT_EQ(trace_of(cpu, "clean_caches_range", kernel_dest, {0x1000, 0x2000}),
            (trace{"SCTLR=20", "flush D"} + instruction_side_v7));
}

TEST(CacheRoutines, Armv7CleansExactlyTheLinesOfTheRange) {
  const struct {
    // Bits 19 to 16 give the smallest data cache line as 4 bytes shifted left by the field: 4
    // means 64 bytes, 3 means 32.
    uint32_t ctr;
    uint32_t start;
    uint32_t end;
    // The end is exclusive, so 0x1000 to 0x1040 is a single line, and an empty range still gets
    // the instruction side's operations. Crossing 0x80000000 needs unsigned comparisons. In the
    // last case the step after 0xffffffc0 wraps to 0, and the loop must end there.
    std::vector<uint32_t> lines;
  } cases[] = {
      {0x8444C004, 0x1004, 0x1005, {0x1000}},
      {0x8444C004, 0x103F, 0x1041, {0x1000, 0x1040}},
      {0x8444C004, 0x1000, 0x1040, {0x1000}},
      {0x8444C004, 0x1004, 0x1004, {}},
      {0x83338003, 0x1000, 0x1041, {0x1000, 0x1020, 0x1040}},
      {0x8563C004, 0x1000, 0x1041, {0x1000, 0x1020, 0x1040}},  // no two fields are alike
      {0x8444C004, 0x7FFFFFF0, 0x80000010, {0x7FFFFFC0, 0x80000000}},
      {0x8444C004, 0xFFFFFFB0, 0xFFFFFFFF, {0xFFFFFF80, 0xFFFFFFC0}},
  };
  traced_cpu cpu(demo_image(), load_address);
  for (const auto& range : cases) {
    cpu.cp15["CTR"] = range.ctr;
    trace flushes;
    for (const uint32_t line : range.lines) {
      flushes.push_back(format("flush line=%x", line));
    }
    EXPECT_EQ(trace_of(cpu, "clean_caches_range", kernel_dest, {range.start, range.end}),
              flushes + instruction_side_v7);
  }
}

TEST(CacheRoutines, CleaningByReadingReadsTwiceTheCache) {
  constexpr uint32_t midr = 0x4401A11B;
  const struct {
    // A core without this register returns its MIDR here, and then 64 KiB are read. Otherwise the
    // size is 512 bytes shifted left by the field at bit 18, plus half of that if bit 14 is set: 5
    // with bit 14 is 24 KiB, and twice that in steps of 16 bytes makes 3072 reads.
    uint32_t ctr;
    uint32_t reads;
    uint32_t stride;
  } cases[] = {
      {midr, 2048, 32},
      {4 << 18 | 2 << 12, 512, 32},
      {5 << 18 | 1 << 14 | 1 << 12, 3072, 16},
  };
  for (const auto& cache : cases) {
    traced_cpu cpu(demo_image(), load_address + 4);
    cpu.cp15 = {{"MIDR", midr}, {"CTR", cache.ctr}};
    // Loads made on the way to the routine are no part of the cleaning.
    cpu.watches[cpu.at("clean_caches_v4_by_reading")] = [&] { cpu.loads.clear(); };
    trace_of(cpu, "clean_caches_range", kernel_dest);

    std::vector<uint32_t> expected(cache.reads);
    for (uint32_t i = 0; i < cache.reads; ++i) {
      expected[i] = (cpu.at("clean_caches_v4_by_reading") & ~63U) + i * cache.stride;
    }
    EXPECT_EQ(cpu.loads, expected);
  }
}

TEST(CacheRoutines, OlderMmuGoesOnWithinOneCacheLineAndIsReadBack) {
  traced_cpu cpu(demo_image(), load_address);
  cpu.trace_reads = true;
  // The watch runs before the instruction at this address, so the events left over come from the
  // second 32-byte line or later. That holds the SCTLR write, where the argument 0x1000 has become
  // 0x100d.
  const uint32_t line = cpu.at("load_ttb_and_enable_mmu") + 32;
  cpu.watches[line] = [&] { cpu.events.clear(); };
  cpu.call("load_ttb_and_enable_mmu", {0x1000});
  EXPECT_EQ(line % 32, 0);
  EXPECT_THAT(cpu.events, ElementsAre("SCTLR=100d", "read SCTLR"));
}

TEST(SectionMap, CachesTheWindowAndTheCodeAndNothingElse) {
  const uint32_t routine = demo_image()["build_flat_section_map"];
  const struct {
    const char* what;
    uint32_t destination;
    uint32_t image;
    // A section belongs to the 256 MiB window if it starts inside: destination 0x40048000 leaves
    // out section 0x400, which starts too low, and gets 0x401 to 0x500. From 0xf0000000 on the
    // window is empty, and only the code's section and the next are cached, or just one if it is
    // the last.
    std::vector<std::pair<uint32_t, uint32_t>> cached_sections;  // first and last
  } cases[] = {
      {"code in the window", 0x40008000, 0x42000000, {{0x400, 0x4FF}}},
      {"code outside", 0x40008000, 0x60000000, {{0x400, 0x4FF}, {0x600, 0x601}}},
      {"window off a section", 0x40048000, 0x42000000, {{0x401, 0x500}}},
      {"window across 2 GiB", 0x78008000, 0x00000000, {{0x780, 0x87F}, {0, 1}}},
      {"code across two sections", 0x8000, 0x60100000 - routine, {{0, 0xFF}, {0x600, 0x601}}},
      {"last full window", 0xEFE08000, 0xF0000000, {{0xEFE, 0xFFD}}},
      {"empty window", 0xF0008000, 0xF4000000, {{0xF40, 0xF41}}},
      {"code in the last section", 0xF8008000, 0xFFF00000, {{0xFFF, 0xFFF}}},
  };
  for (const auto& layout : cases) {
    SCOPED_TRACE(layout.what);
    traced_cpu cpu(demo_image(), layout.image);
    trace_of(cpu, "enable_caches", layout.destination);

    const bytes map = cpu.read(layout.destination - 0x4000, 0x4000);
    for (uint32_t section = 0; section < 4096; ++section) {
      const bool cached = std::ranges::any_of(layout.cached_sections, [&](const auto& range) {
        return section >= range.first && section <= range.second;
      });
      // Each section maps to its own address. 0xC0E has the cacheable and bufferable bits 2 and 3;
      // 0xC12 has neither and forbids execution with bit 4.
      ASSERT_EQ(word_at(map, 4 * section), section << 20 | (cached ? 0xC0E : 0xC12)) << section;
    }
  }
}

}  // namespace
