// Runs the image's machine code under Unicorn, with CP15 and the processor modes modelled here.
// That gives any core's identity, and a trace of what QEMU, having no caches, can't show.
#pragma once

#include <functional>

#include "tests/support/image.h"

struct uc_struct;

using trace = std::vector<std::string>;  // joined with the operator+ of `command`

constexpr uint32_t user_mode = 0x10;
constexpr uint32_t svc_mode = 0x13;
constexpr uint32_t hyp_mode = 0x1A;
constexpr int sp = 13;
constexpr int lr = 14;
constexpr int pc = 15;

class traced_cpu {
 public:
  // A Cortex-A15 in SVC mode with `loaded` in memory. Each register holds a value of its own.
  traced_cpu(const image& loaded, uint32_t load_address);
  traced_cpu(const traced_cpu&) = delete;
  traced_cpu& operator=(const traced_cpu&) = delete;
  ~traced_cpu();

  uint32_t at(const std::string& symbol) const { return load_address_ + image_[symbol]; }

  uint32_t reg(int number) const;
  void set_reg(int number, uint32_t value);
  std::vector<uint32_t> regs(const std::vector<int>& numbers) const;
  bool in_thumb_state() const;
  uint32_t mode() const { return control & 0x1F; }

  bytes read(uint32_t address, size_t size) const;
  void write(uint32_t address, const bytes& contents);

  // Both throw when the code doesn't get there, or does what the modelled core would not allow.
  void run(uint32_t from, uint32_t until);
  uint32_t call(const std::string& routine, const std::vector<uint32_t>& arguments = {});

  std::map<std::string, uint32_t> cp15;  // registers, by name
  uint32_t control = svc_mode;           // bits 8:0 of the CPSR
  int dirty_lines = 0;                   // what test-and-clean has left to do
  bool gic_registers_locked = false;     // ICC_HSRE ignores writes
  bool trace_reads = false;
  std::map<uint32_t, std::function<void()>> watches;  // run ahead of the instruction there

  trace events;  // CP15 writes as "NAME=hex", operations as "NAME", and ISB, HVC and SVC
  std::vector<uint32_t> loads;
  std::vector<uint32_t> stores;

 private:
  void step(uint32_t address);
  bool condition_holds(uint32_t instruction) const;
  bool emulate(uint32_t instruction, uint32_t& next);
  void access_cp15(uint32_t instruction);
  void change_mode(uint32_t new_control);
  void require(bool condition, const std::string& otherwise);
  uint32_t flags() const;
  void set_flags(uint32_t value);

  const image& image_;
  uint32_t load_address_;
  uc_struct* engine_ = nullptr;
  std::map<uint32_t, uint32_t> spsr_;
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> banked_sp_and_lr_;
  uint32_t elr_hyp_ = 0;
  uint32_t until_ = 0;
  uint32_t steps_left_ = 0;
  std::string fault_;
};
