/*
 * Checks the code that prepares Hyp mode before a switch to SVC mode, and the hypervisor calls
 * that lead back. The tests set the modelled mode and CP15 registers, run a routine of the image,
 * and compare events, registers and the final mode. The hypervisor calls only work while HVBAR
 * points at the stub's vector table, which the fixture arranges.
 */
#include <gmock/gmock.h>

#include "tests/cpu/traced_cpu.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t load_address = 0x42000000;
// lr is missing too, because call() overwrites it with the return address after the registers were
// saved for comparison.
const std::vector<int> all_but_r4_and_r7 = {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12, sp};

TEST(HypStub, PreparesNothingOutsideHypMode) {
  traced_cpu cpu(demo_image(), load_address);
  const auto before = cpu.regs(all_but_r4_and_r7);
  const uint32_t r7 = cpu.reg(7);
  cpu.call("prepare_hyp_mode");
  EXPECT_THAT(cpu.events, IsEmpty());
  EXPECT_EQ(cpu.regs(all_but_r4_and_r7), before);
  EXPECT_EQ(cpu.reg(7), r7);
}

TEST(HypStub, MakesHypModeNeutralAndTouchesTheGicOnlyWhereItMay) {
  const struct {
    // Bits 31 to 28 tell whether the GIC has system registers, so the first case fills all other
    // bits and expects no access.
    uint32_t id_pfr1;
    // A locked ICC_HSRE ignores the write of f and still reads as 6. Its bit 0 stays clear, and
    // ICH_HCR must then be left alone.
    bool locked;
    trace gic;
  } cases[] = {
      {0x0FFFFFFF, false, {}},
      {0x10000000, false, {"ICC_HSRE=f", "ISB", "ICH_HCR=0"}},
      {0x10000000, true, {"ICC_HSRE=f", "ISB"}},
  };
  for (const auto& core : cases) {
    traced_cpu cpu(demo_image(), load_address);
    cpu.control = hyp_mode;
    cpu.cp15["HDCR"] = 0xFFFFFFE6;
    cpu.cp15["SCTLR"] = 0xFFFFFFDF;
    cpu.cp15["MPIDR"] = 0x80000102;
    cpu.cp15["ID_PFR1"] = core.id_pfr1;
    cpu.cp15["ICC_HSRE"] = 0x6;
    cpu.gic_registers_locked = core.locked;
    const auto before = cpu.regs(all_but_r4_and_r7);

    cpu.call("prepare_hyp_mode");
    // HDCR keeps only its low five bits, so 0xffffffe6 becomes 6. SCTLR gains bit 5 and loses bits
    // 7, 8, 19 and 20, which turns 0xffffffdf into 0xffe7fe7f.
    const trace neutral = {format("HVBAR=%x", cpu.at("hyp_trap_vector_table")),
                           "HCR=0",
                           "HCPTR=0",
                           "HSTR=0",
                           "HSCTLR=0",
                           "HDCR=6",
                           "SCTLR=ffe7fe7f",
                           "VPIDR=412fc0f1",
                           "VMPIDR=80000102"};
    EXPECT_EQ(cpu.events, neutral + core.gic);
    EXPECT_EQ(cpu.regs(all_but_r4_and_r7), before);
    EXPECT_EQ(cpu.mode(), hyp_mode);
  }
}

class HypervisorCall : public testing::Test {
 protected:
  HypervisorCall() { cpu.cp15["HVBAR"] = cpu.at("hyp_trap_vector_table"); }

  traced_cpu cpu{demo_image(), load_address};
};

TEST_F(HypervisorCall, SetsTheVectorBase) {
  EXPECT_EQ(cpu.call("hvc_set_vector_base", {0x12345660}), 0);
  EXPECT_THAT(cpu.events, ElementsAre("HVC", "HVBAR=12345660"));
  EXPECT_EQ(cpu.mode(), svc_mode);
}

TEST_F(HypervisorCall, JumpsInHypModeInEitherState) {
  for (const uint32_t thumb : {0, 1}) {
    // The round before ended in Hyp mode.
    cpu.control = svc_mode;
    cpu.set_reg(0, 0x5000 | thumb);
    cpu.run(cpu.at("hvc_jump_in_hyp"), 0x5000);
    EXPECT_EQ(cpu.mode(), hyp_mode);
    EXPECT_EQ(cpu.in_thumb_state(), thumb == 1);
  }
}

TEST_F(HypervisorCall, RefusesOtherFunctionsAndChangesNothingElse) {
  constexpr uint32_t hvc = 0xE1400070;
  cpu.write(0x5000, words_as_bytes({hvc}));
  const std::vector<int> others = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, sp, lr};
  for (const uint32_t function : {2U, 0xFFFFFFFFU}) {
    cpu.set_reg(0, function);
    const auto before = cpu.regs(others);
    cpu.run(0x5000, 0x5004);
    EXPECT_EQ(cpu.reg(0), 0x0BADCA11);
    EXPECT_EQ(cpu.regs(others), before);
  }
  EXPECT_THAT(cpu.events, ElementsAre("HVC", "HVC"));
}

TEST(HypVectors, HoldEveryUnexpectedExceptionInItsSlot) {
  const image& demo = demo_image();
  // The word is a branch to itself. Slot 5, at offset 0x14, is left out because it takes the HVC
  // from SVC mode.
  for (const int slot : {0, 1, 2, 3, 4, 6, 7}) {
    EXPECT_EQ(word_at(demo.contents, demo["hyp_trap_vector_table"] + 4 * slot), 0xEAFFFFFE);
  }
  // Slot 2 is also exempt here: an HVC from Hyp mode itself enters at offset 8.
  for (const int slot : {0, 1, 3, 4, 6, 7}) {
    EXPECT_EQ(word_at(demo.contents, demo["handoff_hyp_vectors"] + 4 * slot), 0xEAFFFFFE);
  }
}

}  // namespace
