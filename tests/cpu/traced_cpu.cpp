/*
 * Runs ARM code in the Unicorn engine and models in C++ what the tests want to see or control:
 * CP15, the processor modes and the exception calls. run starts the engine, which calls step
 * before each instruction; step serves the watches and lets emulate carry out the modelled
 * instructions in the engine's place. Their effects go into cp15, control and events, while a
 * memory hook fills loads and stores. A failed check stops the engine, and run throws the error
 * afterwards.
 */
#include "tests/cpu/traced_cpu.h"

#include <unicorn/unicorn.h>

namespace {

constexpr uint32_t return_address = 0x7000F000;
constexpr uint32_t control_bits = 0x1FF;
constexpr uint32_t flag_bits = 0xF0000000;
constexpr uint32_t zero_flag = 1U << 30;

// The operand of a with_value register is traced and stored, as in "DACR=ffffffff". A plain
// operation is traced by name alone and must get the operand 0.
enum kind { with_value, plain_operation };

// From the architecture's tables, on purpose not from arch/registers.h. The key is
// "opc1 CRn CRm opc2". A protection unit's registers go by the MMU's names where they share one.
const std::map<std::string, std::pair<std::string, kind>> cp15_names = {
    {"0 0 0 0", {"MIDR", with_value}},
    {"0 0 0 1", {"CTR", with_value}},
    {"0 0 0 5", {"MPIDR", with_value}},
    {"0 0 1 1", {"ID_PFR1", with_value}},
    {"0 0 1 4", {"ID_MMFR0", with_value}},
    {"0 0 1 5", {"ID_MMFR1", with_value}},
    {"0 0 2 4", {"ID_ISAR4", with_value}},
    {"0 1 0 0", {"SCTLR", with_value}},
    {"0 2 0 0", {"TTBR0", with_value}},
    {"0 2 0 1", {"code cacheable", with_value}},
    {"0 2 0 2", {"TTBCR", with_value}},
    {"0 3 0 0", {"DACR", with_value}},
    {"0 5 0 0", {"data access", with_value}},
    {"0 5 0 1", {"code access", with_value}},
    {"0 6 7 0", {"data region 7", with_value}},
    {"0 6 7 1", {"code region 7", with_value}},
    {"0 7 0 0", {"drop cache", plain_operation}},
    {"0 7 5 0", {"drop I", plain_operation}},
    {"0 7 5 4", {"CP15 ISB", plain_operation}},
    {"0 7 5 6", {"drop predictions", plain_operation}},
    {"0 7 6 0", {"drop D", plain_operation}},
    {"0 7 7 0", {"drop I and D", plain_operation}},
    {"0 7 10 4", {"DSB", plain_operation}},
    {"0 7 14 0", {"flush D", plain_operation}},
    {"0 7 14 1", {"flush line", with_value}},
    {"0 7 14 2", {"flush entry", with_value}},
    {"0 7 14 3", {"test and flush", plain_operation}},
    {"0 7 15 0", {"flush unified", plain_operation}},
    {"0 8 7 0", {"drop TLB", plain_operation}},
    {"4 0 0 0", {"VPIDR", with_value}},
    {"4 0 0 5", {"VMPIDR", with_value}},
    {"4 1 0 0", {"HSCTLR", with_value}},
    {"4 1 1 0", {"HCR", with_value}},
    {"4 1 1 1", {"HDCR", with_value}},
    {"4 1 1 2", {"HCPTR", with_value}},
    {"4 1 1 3", {"HSTR", with_value}},
    {"4 12 0 0", {"HVBAR", with_value}},
    {"4 12 9 5", {"ICC_HSRE", with_value}},
    {"4 12 11 0", {"ICH_HCR", with_value}},
};

void check(uc_err result) {
  if (result != UC_ERR_OK) {
    throw std::runtime_error(uc_strerror(result));
  }
}

// Unicorn numbers r0 to r12 in sequence, but sp, lr and pc have identifiers of their own.
int unicorn_register(int number) {
  constexpr int special[] = {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
  return number < sp ? UC_ARM_REG_R0 + number : special[number - sp];
}

uint32_t read_register(uc_engine* engine, int id) {
  uint32_t value = 0;
  uc_reg_read(engine, id, &value);
  return value;
}

}  // namespace

traced_cpu::traced_cpu(const image& loaded, uint32_t load_address)
    : cp15{{"MIDR", 0x412FC0F1},     {"CTR", 0x8444C004},      {"ID_MMFR0", 0x10201105},
           {"ID_MMFR1", 0x20000000}, {"ID_ISAR4", 0x10011142}, {"SCTLR", 0x00C50078}},
      image_(loaded),
      load_address_(load_address) {
  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine_));
  // The whole 4 GiB are mapped, so a stray access does not fault. Tests find it in loads and
  // stores instead.
  check(uc_mem_map(engine_, 0, size_t{1} << 32, UC_PROT_ALL));
  write(load_address, loaded.contents);
  // Distinct values, such as 0x70000500 in r5, make a register that was changed or mixed up stand
  // out.
  for (int number = 0; number < pc; ++number) {
    set_reg(number, 0x70000000 + 0x100 * number);
  }

  // Unicorn takes plain C callbacks, so the lambdas capture nothing and get the object through the
  // user pointer. The object therefore has to stay at its address while the engine lives.
  const uc_cb_hookcode_t on_code = [](uc_engine*, uint64_t address, uint32_t, void* self) {
    static_cast<traced_cpu*>(self)->step(address);
  };
  const uc_cb_hookmem_t on_memory = [](uc_engine*, uc_mem_type type, uint64_t address, int size,
                                       int64_t, void* self) {
    auto& cpu = *static_cast<traced_cpu*>(self);
    (type == UC_MEM_WRITE ? cpu.stores : cpu.loads).push_back(address);
    // The address must be a multiple of the access size: a word at 0x1002 ends the run, a halfword
    // there does not.
    if (address % size != 0) {
      cpu.require(false, format("unaligned access at 0x%lx", address));
    }
  };
  uc_hook hook = 0;
  // A begin above the end, here 1 and 0, makes the hook cover all addresses.
  check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), this, 1, 0));
  check(uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void*>(on_memory), this, 1, 0));
}

traced_cpu::~traced_cpu() { uc_close(engine_); }

uint32_t traced_cpu::reg(int number) const {
  return read_register(engine_, unicorn_register(number));
}

void traced_cpu::set_reg(int number, uint32_t value) {
  uc_reg_write(engine_, unicorn_register(number), &value);
}

std::vector<uint32_t> traced_cpu::regs(const std::vector<int>& numbers) const {
  std::vector<uint32_t> values(numbers.size());
  std::transform(numbers.begin(), numbers.end(), values.begin(), [&](int n) { return reg(n); });
  return values;
}

bool traced_cpu::in_thumb_state() const {
  return (read_register(engine_, UC_ARM_REG_CPSR) & 0x20) != 0;
}

uint32_t traced_cpu::flags() const { return read_register(engine_, UC_ARM_REG_CPSR) & flag_bits; }

void traced_cpu::set_flags(uint32_t value) { uc_reg_write(engine_, UC_ARM_REG_APSR_NZCV, &value); }

bytes traced_cpu::read(uint32_t address, size_t size) const {
  bytes contents(size);
  check(uc_mem_read(engine_, address, contents.data(), size));
  return contents;
}

void traced_cpu::write(uint32_t address, const bytes& contents) {
  check(uc_mem_write(engine_, address, contents.data(), contents.size()));
}

void traced_cpu::run(uint32_t from, uint32_t until) {
  until_ = until;
  // Ends code that loops forever, such as a branch to itself. Each run gets the full number again.
  steps_left_ = 3'000'000;
  fault_.clear();
  // The engine demands an end address, but step does the stopping. No ARM instruction can be at an
  // odd address.
  constexpr uint64_t never_reached = 3;
  const uc_err result = uc_emu_start(engine_, from, never_reached, 0, 0);
  if (result != UC_ERR_OK && fault_.empty()) {
    fault_ = uc_strerror(result);
  }
  // The second test catches an engine that stopped somewhere else without an error.
  if (!fault_.empty() || reg(pc) != until) {
    throw std::runtime_error(format("stopped at 0x%x: %s", reg(pc), fault_.c_str()));
  }
}

uint32_t traced_cpu::call(const std::string& routine, const std::vector<uint32_t>& arguments) {
  for (int number = 0; number < std::ssize(arguments); ++number) {
    set_reg(number, arguments[number]);
  }
  // The routine's return to this address is what ends the run.
  set_reg(lr, return_address);
  run(at(routine), return_address);
  return reg(0);
}

// Keeps the first error only. It does not throw, because it runs inside callbacks of the C engine,
// and the caller goes on after it; code that must not continue has to look at fault_.
void traced_cpu::require(bool condition, const std::string& otherwise) {
  if (!condition && fault_.empty()) {
    fault_ = otherwise;
    uc_emu_stop(engine_);
  }
}

void traced_cpu::step(uint32_t address) {
  // Comes before the watches, so a watch on the end address is not called until a later run starts
  // there.
  if (address == until_) {
    uc_emu_stop(engine_);
    return;
  }
  if (steps_left_-- == 0) {
    require(false, "too many instructions");
  }
  if (const auto watch = watches.find(address); watch != watches.end()) {
    std::function<void()>(watch->second)();  // a copy, for it may change the watches
  }
  uint32_t instruction = 0;
  uc_mem_read(engine_, address, &instruction, sizeof(instruction));
  uint32_t next = address + 4;
  // The engine executes an instruction whose condition fails by itself, as it has no effect. After
  // an error pc stays where it is, so the message names the right address.
  if (condition_holds(instruction) && emulate(instruction, next) && fault_.empty()) {
    // Moving pc on keeps the engine from executing the instruction a second time.
    set_reg(pc, next);
  }
}

bool traced_cpu::condition_holds(uint32_t instruction) const {
  const uint32_t psr = flags();
  const bool n = (psr >> 31 & 1) != 0;
  const bool z = (psr >> 30 & 1) != 0;
  const bool c = (psr >> 29 & 1) != 0;
  const bool v = (psr >> 28 & 1) != 0;
  // Conditions come in pairs, the odd one being the opposite of the even one: NE is 1, so it takes
  // entry 0, z, and holds if z is false. Codes 14 and 15 hold without a look at the table, which
  // has no entry for them.
  const bool even_conditions[] = {z, c, n, v, c && !z, n == v, !z && n == v};
  const uint32_t condition = instruction >> 28;
  return condition >= 14 || even_conditions[condition / 2] != (condition % 2 != 0);
}

void traced_cpu::change_mode(uint32_t new_control) {
  // The engine has one sp and lr for all modes, so the old mode's pair is saved under its number
  // before control changes.
  banked_sp_and_lr_[mode()] = {reg(sp), reg(lr)};
  control = new_control & control_bits;
  set_reg(sp, banked_sp_and_lr_[mode()].first);
  set_reg(lr, banked_sp_and_lr_[mode()].second);
}

// Carries out the instructions that touch the modelled state, and returns false for all others.
bool traced_cpu::emulate(uint32_t instruction, uint32_t& next) {
  // The masks leave out the top four bits, as step has already tested the condition.
  const auto is = [&](uint32_t mask, uint32_t pattern) { return (instruction & mask) == pattern; };
  const int rd = static_cast<int>(instruction >> 12 & 15);
  const int rm = static_cast<int>(instruction & 15);

  if (is(0x0F000F10, 0x0E000F10)) {
    access_cp15(instruction);
  } else if (is(0x0FFF0FFF, 0x010F0000)) {  // mrs rd, cpsr
    // The flags live in the engine and the low nine bits in control, so a status word is put
    // together from both.
    set_reg(rd, flags() | control);
  } else if (is(0x0FFF0FFF, 0x014F0000)) {  // mrs rd, spsr
    set_reg(rd, spsr_[mode()]);
  } else if (is(0x0FFFFFF0, 0x016FF000)) {  // msr spsr_fsxc, rm
    spsr_[mode()] = reg(rm);
  } else if (is(0x0FFFFFF0, 0x0121F000)) {  // msr cpsr_c, rm
    require(mode() != user_mode && mode() != hyp_mode, "MSR can't leave this mode");
    // Only the low byte is written, so bit 8, the mask for asynchronous aborts, keeps its value.
    change_mode((control & ~0xFFU) | (reg(rm) & 0xFF));
  } else if (is(0x0FFFFFF0, 0x012EF300)) {  // msr ELR_hyp, rm
    elr_hyp_ = reg(rm);
  } else if (is(0x0FFFFFFF, 0x0160006E)) {  // eret
    require(mode() == hyp_mode, "ERET outside Hyp mode");
    set_flags(spsr_[hyp_mode]);
    change_mode(spsr_[hyp_mode]);
    next = elr_hyp_;
  } else if (is(0x0FF000F0, 0x01400070)) {  // hvc
    events.push_back("HVC");
    // Status and return address are saved, and the vector is chosen, while control still holds the
    // caller's mode.
    spsr_[hyp_mode] = flags() | control;
    elr_hyp_ = next;
    // A call from Hyp mode itself enters at offset 8, one from another mode at 0x14. The table is
    // aligned to 32 bytes.
    next = (cp15["HVBAR"] & ~31U) + (mode() == hyp_mode ? 0x08 : 0x14);
    change_mode(0x1C0 | hyp_mode);
  } else if (is(0x0F000000, 0x0F000000)) {  // svc, answered as a debug monitor would
    events.push_back(format("SVC %x, r0=%x", instruction & 0xFFFFFF, reg(0)));
    // No vector is taken: the code goes on behind the SVC in SVC mode, with IRQ and FIQ masked.
    change_mode(0xC0 | svc_mode);
  } else if (instruction == 0xF57FF06F) {
    require((cp15["ID_ISAR4"] & 0xF0000) != 0, "this core has no ISB instruction");
    events.push_back("ISB");
  } else {
    return false;
  }
  return true;
}

void traced_cpu::access_cp15(uint32_t instruction) {
  const uint32_t opc1 = instruction >> 21 & 7;
  const std::string key =
      format("%u %u %u %u", opc1, instruction >> 16 & 15, instruction & 15, instruction >> 5 & 7);
  require(cp15_names.contains(key), "unknown CP15 register " + key);
  require(opc1 == 4 ? mode() == hyp_mode : mode() != user_mode, key + " in the wrong mode");
  // require only records an error, and the lookup below would throw through the engine for an
  // unknown key.
  if (!fault_.empty()) {
    return;
  }
  const auto& [name, name_kind] = cp15_names.at(key);
  const int rt = static_cast<int>(instruction >> 12 & 15);

  // This one is encoded as a read but returns flags instead of a value, so it has to be handled
  // before the reads. With dirty_lines at 3, the first two leave Z clear and the third sets it,
  // which ends the caller's loop.
  if (name == "test and flush") {
    events.push_back(name);
    dirty_lines = std::max(dirty_lines - 1, 0);
    set_flags(dirty_lines == 0 ? zero_flag : 0);
  } else if ((instruction >> 20 & 1) != 0) {
    // A register that no test has set reads as 0.
    set_reg(rt, cp15[name]);
    if (trace_reads) {
      events.push_back("read " + name);
    }
  } else if (name_kind == with_value) {
    // The write is traced even if the lock then discards it, so a test sees the attempt and the
    // code reads back the old value.
    events.push_back(format("%s=%x", name.c_str(), reg(rt)));
    if (name != "ICC_HSRE" || !gic_registers_locked) {
      cp15[name] = reg(rt);
    }
  } else {
    events.push_back(name);
    require(reg(rt) == 0, "older cores want the operand 0 for " + name);
    // An ID with 15 in this field also occurs on ARMv6 cores, so the ISB field of ID_ISAR4 has to
    // tell them apart.
    const bool is_armv7 = (cp15["MIDR"] >> 16 & 15) == 15 && (cp15["ID_ISAR4"] & 0xF0000) != 0;
    if (is_armv7 && (name == "DSB" || name == "CP15 ISB")) {
      // Bit 5 of the current mode's control register enables these two operations.
      require((cp15[mode() == hyp_mode ? "HSCTLR" : "SCTLR"] & 0x20) != 0, name + " is undefined");
    }
  }
}
