// The order of the start-up's steps, and what it hands to each.
#include <gmock/gmock.h>

#include "tests/cpu/traced_cpu.h"

namespace {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kernel_size = 0x301;
constexpr uint32_t tree_address = 0x68000000;
constexpr uint32_t machine_number = 0x1234;

const image& small_image() {
  static const image wrapped = wrap_kernel(sample_data(kernel_size));
  return wrapped;
}

// Behind the image come 0x418 bytes of bss and then a stack of 0x1000 bytes. The heap begins where
// the stack ends.
uint32_t stack_top(uint32_t load_address) {
  return load_address + small_image().contents.size() + 0x418 + 0x1000;
}

std::string cleaned(uint32_t start, uint32_t end) { return format("clean %x to %x", start, end); }

std::string unpacked(uint32_t destination, uint32_t load_address, uint32_t machine) {
  return format("unpack to %x, heap %x to %x, machine %x", destination, stack_top(load_address),
                stack_top(load_address) + 0x10000, machine);
}

// A CPU that boots the small image and writes down the main steps in their order. Watches on the
// image's routines fill steps and check the registers at each entry; expect_handoff then checks
// the state in which the kernel is entered. A test of a move has to call follow_move before it
// boots.
class traced_startup : public traced_cpu {
 public:
  explicit traced_startup(uint32_t load_address)
      : traced_cpu(small_image(), load_address), load_address_(load_address) {
    // Filled with ones, so that the check at unpack_payload notices bss that was not cleared.
    write(load_address + small_image().contents.size(), bytes(0x418, 0xFF));  // bss
    watch_image_at(load_address);
  }

  // Returns the load address that the copy of a move will behave as if it had.
  uint32_t follow_move(uint32_t copy) {
    // The move copies from the 32-byte line that holds check_image_placement, and that line lands
    // at copy. Every other symbol shifts by the same distance.
    final_place_ = load_address_ + copy - (at("check_image_placement") & ~31U);
    // The copy may land on addresses that still hold old code, so its watches can't be set from
    // the start. The move arms a single watch on the copy, and only when that is reached do the
    // full watches replace the old ones.
    watches[at("move_image_above_kernel")] = [this] {
      watches[final_place_ + small_image()["check_image_placement"]] = [this] {
        // This also removes the watches a test has set itself, so they see the first image only.
        watches.clear();
        watch_image_at(final_place_);
      };
    };
    return final_place_;
  }

  void watch_image_at(uint32_t base) {
    const auto watch = [&](const char* symbol, std::function<void()> action) {
      watches[base + small_image()[symbol]] = std::move(action);
    };
    watch("validate_memory_start", [this] { EXPECT_EQ(reg(sp) % 8, 0); });
    watch("enable_caches", [this] { steps.push_back(format("caches on for %x", reg(4))); });
    // With bit 0 of r4 set the caches are off, and the range in r0 and r1 does not matter.
    watch("clean_caches_range", [this] {
      steps.push_back((reg(4) & 1) == 0 ? cleaned(reg(0), reg(1)) : "nothing to clean");
    });
    watch("unpack_payload", [this, base] {
      steps.push_back(
          format("unpack to %x, heap %x to %x, machine %x", reg(0), reg(1), reg(2), reg(3)));
      EXPECT_EQ(reg(sp), stack_top(base) & ~7U);
      EXPECT_THAT(read(base + small_image().contents.size(), 0x418), Each(0));
    });
    watch("disable_caches", [this, base] {
      steps.push_back("caches off");
      // From here on the test collects loads and stores afresh, for expect_handoff to judge what
      // happens after the caches went off.
      stack_bottom_ = stack_top(base) - 0x1000;
      loads.clear();
      stores.clear();
    });
  }

  void boot_directly(uint32_t memory_start) {
    write(tree_address, tree_with_memory(memory_start, 64 * MiB));
    set_reg(1, machine_number);
    set_reg(2, tree_address);
    // In legs, since each of these addresses may at first hold other code of the image.
    run(load_address_, at("check_image_placement"));
    // A run stops before the watch at its last address is called. The next leg starts at that
    // address and calls it then, so no step is lost or counted twice.
    run(reg(pc), final_place_ + small_image()["fix_addresses_and_clear_bss"]);
    run(reg(pc), final_place_ + small_image()["jump_to_kernel"]);
    run(reg(pc), memory_start + 0x8000);
    expect_handoff(machine_number);
  }

  void expect_handoff(uint32_t machine) {
    EXPECT_THAT(regs({0, 1, 2}), ElementsAre(0, machine, tree_address));
    EXPECT_EQ(read(reg(pc), kernel_size), sample_data(kernel_size));
    // Bits 0 and 2 are the MMU and the data cache, in the control register of the mode that enters
    // the kernel.
    EXPECT_EQ(cp15[mode() == hyp_mode ? "HSCTLR" : "SCTLR"] & 0x5, 0);
    EXPECT_THAT(stores, IsEmpty());  // since the caches went off
    // Nothing may be loaded from the stack or above it any more.
    EXPECT_THAT(loads, Each(testing::Lt(stack_bottom_)));
  }

  trace steps;

 private:
  uint32_t load_address_;
  // Relies on load_address_ being declared first, as members are initialised in that order.
  uint32_t final_place_ = load_address_;
  uint32_t stack_bottom_ = 0;
};

TEST(DirectEntry, PrologueChangesNoRegister) {
  traced_cpu cpu(demo_image(), 0x40000000);
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, sp, lr};
  const auto before = cpu.regs(all);
  cpu.run(0x40000000, 0x40001000);
  EXPECT_EQ(cpu.regs(all), before);
}

TEST(DirectEntry, TurnsTheCachesOnAndMovesByTheRules) {
  const image& wrapped = small_image();
  const uint32_t dest = 0x40408000;
  // Puts early_caches_test exactly at the destination, the lowest place at which the caches still
  // go on before the move. Four bytes less, and they have to wait.
  const uint32_t at_test = dest - wrapped["early_caches_test"];
  // Puts the end of bss at 0x40304008, which is 8 bytes less than 1 MiB below the section map at
  // 0x40404000. Four bytes more, and the caches go on late, though nothing moves.
  const uint32_t at_bound = dest - (MiB + 0x4000 - 8) - (wrapped.contents.size() + 0x418);
  const struct {
    uint32_t destination;
    uint32_t load_address;
    bool early_caches;
    bool moves;
  } cases[] = {
      {dest, 0x42000004, true, false},
      {dest, at_test, true, true},
      {dest, at_test - 4, false, true},
      {dest, at_bound, true, false},
      {dest, at_bound + 4, false, false},
      {0xEFE08000, 0xEFE08000 - wrapped["early_caches_test"], true, true},
      {0xF0008000, 0xF0008000 - wrapped["early_caches_test"], false, true},
  };
  for (const auto& [destination, load_address, early_caches, moves] : cases) {
    SCOPED_TRACE(format("image at 0x%x", load_address));
    traced_startup cpu(load_address);
    // The copy starts 0x900 bytes behind the kernel, rounded down to 256: 0x40408000 + 0x301 +
    // 0x900 is 0x40408c01, so it goes to 0x40408c00.
    const uint32_t copy = (destination + kernel_size + 0x900) & ~0xFFU;
    const uint32_t final_place = moves ? cpu.follow_move(copy) : load_address;
    bool caches_were_early = false;
    // Without a move the steps look the same whether the caches went on early or late, so the
    // moment is recorded here.
    cpu.watches[cpu.at("check_image_placement")] = [&] { caches_were_early = !cpu.steps.empty(); };
    cpu.boot_directly(destination - 0x8000);

    const trace caches_on = {format("caches on for %x", destination)};
    trace expected = caches_on;
    if (moves) {
      // With early caches the copy is cleaned up to the top of its stack. Otherwise the cleaning
      // finds the caches off, and they go on after the move.
      expected = early_caches ? caches_on + trace{cleaned(copy, stack_top(final_place))}
                              : trace{"nothing to clean"} + caches_on;
    }
    expected = expected + trace{unpacked(destination, final_place, machine_number),
                                cleaned(destination, destination + kernel_size), "caches off"};
    EXPECT_EQ(cpu.steps, expected);
    EXPECT_EQ(caches_were_early, early_caches);
  }
}

TEST(DirectEntry, ReadsTheSizeWordAtAnyByte) {
  for (uint32_t padding = 0; padding < 4; ++padding) {
    // The decoder stops at the stream's end, so bytes behind it only shift the word.
    const image padded = link_image(pack_kernel({1}) + bytes(padding), 0x01020304);
    traced_cpu cpu(padded, 0x41000000);
    cpu.set_reg(2, 0);
    cpu.run(0x41000000, cpu.at("clean_caches_range"));
    // All four bytes of the size differ, so a wrong byte order shows. The sum 0x41028c04 is
    // rounded down to 0x41028c00.
    EXPECT_EQ(cpu.reg(0), (0x40008000 + 0x01020304 + 0x900) & ~0xFFU);
  }
}

TEST(DirectEntry, AsksADebugMonitorToLeaveUserMode) {
  traced_startup cpu(0x42000000);
  cpu.control = user_mode;
  cpu.boot_directly(0x40000000);
  EXPECT_EQ(cpu.events.at(0), "SVC 123456, r0=17");
  // SVC mode, 0x13, with the IRQ and FIQ masks, 0xC0.
  EXPECT_EQ(cpu.control, 0xD3);
}

TEST(DirectEntry, MasksInterruptsAndEndsInSvcModeFromAnyOtherPrivilegedMode) {
  constexpr uint32_t system_mode = 0x1F;
  traced_startup cpu(0x42000000);
  cpu.control = system_mode;
  cpu.boot_directly(0x40000000);
  EXPECT_EQ(cpu.control, 0xD3);
  EXPECT_THAT(cpu.events, Each(testing::Not(testing::StartsWith("SVC"))));
}

TEST(DirectEntry, InHypModeWorksInSvcModeAndTakesItsVectorsAlong) {
  const uint32_t load_address = 0x40000000;
  traced_startup cpu(load_address);
  cpu.control = hyp_mode;
  // The destination is 0x40008000 here, so 0x40008c00 follows from the same rule as in the test of
  // the moves.
  const uint32_t shift = cpu.follow_move(0x40008C00) - load_address;
  cpu.watches[cpu.at("clean_caches_range")] = [&] {
    EXPECT_EQ(cpu.control, 0x1D3);
    // The vectors must already be those of the copy, since the old image may be overwritten.
    EXPECT_EQ(cpu.cp15["HVBAR"], cpu.at("hyp_trap_vector_table") + shift);
  };
  cpu.boot_directly(0x40000000);
  EXPECT_EQ(cpu.mode(), hyp_mode);
  // The first call installs the hand-off vectors of the copy, and the second enters the kernel in
  // Hyp mode.
  EXPECT_EQ(trace(cpu.events.end() - 3, cpu.events.end()),
            (trace{"HVC", format("HVBAR=%x", cpu.at("handoff_hyp_vectors") + shift), "HVC"}));
}

class UefiEntry : public testing::Test {
 protected:
  static constexpr uint32_t load_address = 0x5C000000;
  static constexpr uint32_t dest = 0x40208000;
  static constexpr uint32_t tree_size = 0x123;

  void enter(uint32_t control, bool own_caches) {
    cpu.control = control;
    cpu.set_reg(0, dest);
    cpu.set_reg(1, tree_address);
    cpu.set_reg(2, tree_size);
    cpu.run(cpu.at("enter_from_efi_stub"), dest);
    // The EFI stub passes no machine number, and all ones stand in its place.
    cpu.expect_handoff(0xFFFFFFFF);

    // enable_caches is the first routine that is not needed with the caches off.
    const trace code = {cleaned(cpu.at("fix_addresses_and_clear_bss"), cpu.at("enable_caches"))};
    // With the firmware's translation in use the tree is cleaned from its start to its exact end.
    // With the MMU off there is nothing to clean, and the start-up turns its own caches on.
    const trace tree = own_caches ? trace{"nothing to clean", "caches on for 40208000"}
                                  : trace{cleaned(tree_address, tree_address + tree_size)};
    const trace kernel = {unpacked(dest, load_address, 0xFFFFFFFF),
                          cleaned(dest, dest + kernel_size), "caches off"};
    EXPECT_EQ(cpu.steps, code + tree + kernel);
  }

  traced_startup cpu{load_address};
};

TEST_F(UefiEntry, InSvcModeWithTheMmuOnKeepsTheFirmwaresCachesAndMasks) {
  cpu.cp15["SCTLR"] = 0x1005;
  enter(0x40 | svc_mode, false);
  EXPECT_EQ(cpu.control, 0x40 | svc_mode);
}

TEST_F(UefiEntry, InSvcModeWithTheMmuOnAndTheDataCacheOffKeepsTheFirmwaresTranslation) {
  // Bit 0, the MMU, decides alone: bit 2 is clear here, and the image still must not build its own
  // map.
  cpu.cp15["SCTLR"] = 0x1001;
  enter(svc_mode, false);
}

TEST_F(UefiEntry, InSvcModeWithTheMmuOffUsesItsOwnCaches) {
  enter(svc_mode, true);
  EXPECT_EQ(cpu.control, svc_mode);
}

TEST_F(UefiEntry, InHypModeWithTheMmuOnStaysThereAndTurnsItOffLast) {
  cpu.cp15["HSCTLR"] = 0x40001005;  // Thumb exceptions, and no CP15 barriers
  enter(hyp_mode, false);
  EXPECT_EQ(cpu.mode(), hyp_mode);
  // Bit 5 permits the CP15 barriers, which the model refuses on this core until it is set.
  EXPECT_THAT(trace(cpu.events.begin(), cpu.events.begin() + 2),
              ElementsAre("HSCTLR=40001025", "ISB"));
  // Bits 30, 2 and 0 go off after the last HVC, which turns 0x40001025 into 0x1020.
  EXPECT_THAT(trace(cpu.events.end() - 3, cpu.events.end()),
              ElementsAre("HVC", "HSCTLR=1020", "ISB"));
  EXPECT_THAT(cpu.events, Contains("HVC").Times(1));
}

TEST_F(UefiEntry, InHypModeWithTheMmuOnAndTheDataCacheOffStaysThereToo) {
  cpu.cp15["HSCTLR"] = 0x1001;
  enter(hyp_mode, false);
}

TEST_F(UefiEntry, InHypModeWithTheMmuOffDropsToSvcModeAndComesBack) {
  cpu.watches[cpu.at("fix_addresses_and_clear_bss")] = [&] { EXPECT_EQ(cpu.control, 0x1D3); };
  enter(hyp_mode, true);
  EXPECT_EQ(cpu.mode(), hyp_mode);
  // One call sets the vector base and the other goes back to Hyp mode. If the start-up stays in
  // Hyp mode, one is enough.
  EXPECT_THAT(cpu.events, Contains("HVC").Times(2));
}

}  // namespace
