// The one fake firmware. It keeps a ledger of what is allocated, open and installed, and makes any
// call fail on request. It fails the test on a double or foreign release, on a map key that the
// stub has made stale, and on a boot service after boot services have ended.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "efistub/uefi/protocols.h"
#include "runtime/address.h"
#include "tests/host/fake_processor.h"
#include "tests/host/low_memory.h"
#include "tests/support/guids.h"

// The standard's numbers, so that a wrong one among the stub's own shows.
constexpr auto invalid_parameter = static_cast<EFI_STATUS>(0x80000002);
constexpr auto unsupported = static_cast<EFI_STATUS>(0x80000003);
constexpr auto buffer_too_small = static_cast<EFI_STATUS>(0x80000005);
constexpr auto out_of_resources = static_cast<EFI_STATUS>(0x80000009);
constexpr auto not_found = static_cast<EFI_STATUS>(0x8000000E);
constexpr auto device_error = static_cast<EFI_STATUS>(0x80000007);

using page_ranges = std::vector<std::pair<uint64_t, uint64_t>>;  // start and size in bytes

EFI_MEMORY_DESCRIPTOR free_region(uint64_t start, uint64_t size);
EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t size);

struct pool_block {
  uint32_t type;
  uint32_t size;

  bool operator==(const pool_block&) const = default;
};

struct fake_file : EFI_FILE_PROTOCOL {
  bytes contents;
  size_t position = 0;
};

struct fake_display : EFI_GRAPHICS_OUTPUT_PROTOCOL {
  std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> modes;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE state;
};

struct fake_pci_function : EFI_PCI_IO_PROTOCOL {
  UINTN bus;
  uint16_t device_class;
  uint16_t command;
  bool connected = true;
};

struct fake_variable {
  bytes value;
  uint32_t attributes = 0x6;
};

class fake_firmware {
 public:
  // Also puts the processor and the stub's variables into their initial state.
  fake_firmware();
  fake_firmware(const fake_firmware&) = delete;
  fake_firmware& operator=(const fake_firmware&) = delete;
  ~fake_firmware();

  low_memory ram;
  EFI_SYSTEM_TABLE* table;
  EFI_HANDLE image_handle;
  EFI_LOADED_IMAGE_PROTOCOL loaded_image{};
  void set_load_options(const std::u16string& text);  // not terminated

  // Calls, by the service's name. `fail` counts the calls of that name from 1.
  std::vector<std::string> calls;
  std::map<size_t, EFI_STATUS> failing_calls;  // by their index in `calls`
  std::map<std::string, std::function<void()>> on_call;
  void fail(const std::string& name, EFI_STATUS status, size_t nth = 1);
  size_t count(const std::string& name) const;

  // Memory. Pages at a fixed address come from `regions`, and others from `ram`.
  std::vector<EFI_MEMORY_DESCRIPTOR> regions;
  UINTN desc_size = 40;
  std::map<uint32_t, pool_block> pool;
  std::vector<uint32_t> pool_requests;
  std::map<uint32_t, bytes> contents_when_freed;
  std::vector<uint64_t> page_limits;
  page_ranges pages() const;
  uint32_t allocate(uint32_t type, const bytes& contents);

  // Configuration tables, by GUID.
  std::map<std::string, uint32_t> tables;
  uint32_t add_table(const std::string& name, const bytes& contents);
  bytes table_contents(const std::string& name) const;

  // The exit. Each of `map_changes` makes one ExitBootServices find its key stale.
  std::deque<std::function<void()>> map_changes;
  bool exited = false;
  std::optional<std::vector<EFI_MEMORY_DESCRIPTOR>> virtual_map;

  // The console.
  std::vector<std::u16string> writes;
  std::string console() const;  // the ASCII text, without carriage returns
  std::optional<char16_t> waiting_key;
  std::set<EFI_EVENT> open_events;
  uint64_t timer_ticks = 0;
  uint64_t stalled_microseconds = 0;

  // What fake_protocols.cpp adds on request.
  void add_volume(std::map<std::u16string, bytes> named_files);
  void add_initrd(bytes contents);
  fake_display& add_display(std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> modes,
                            bool shows_console = false);
  void add_rng();  // it delivers the bytes 1, 2, 3 and so on
  void add_tpm(uint32_t log_format, uint64_t first_event, uint64_t last_event);
  fake_pci_function& add_pci_function(UINTN bus, uint16_t device_class, uint16_t command);

  std::map<std::string, fake_variable> variables;  // by "name GUID"
  std::map<std::u16string, bytes> files;
  std::map<EFI_FILE_PROTOCOL*, std::unique_ptr<fake_file>> open_files;
  std::vector<std::u16string> names_opened;
  std::vector<UINTN> read_requests;
  UINTN largest_read = UINT32_MAX;
  std::optional<uint64_t> claimed_file_size;
  bytes initrd;
  std::vector<std::string> rng_algorithms;

 private:
  using protocol_list = std::map<std::string, void*>;

  static fake_firmware& self();
  static EFI_STATUS enter(const std::string& name, bool is_boot_service = true);
  static EFI_FILE_PROTOCOL* open_file(bytes contents);
  EFI_HANDLE add_handle(protocol_list protocols);
  std::vector<EFI_HANDLE> handles_with(const EFI_GUID* protocol);
  void publish_tables();
  void provide_memory();
  void provide_handles();
  void provide_console();
  void provide_exit();

  std::map<std::pair<std::string, size_t>, EFI_STATUS> failing_names_;
  std::set<uint64_t> pages_;
  UINTN map_key_ = 1;
  std::deque<protocol_list> handles_;
  std::vector<EFI_CONFIGURATION_TABLE> table_list_;
  std::deque<fake_display> displays_;
  std::deque<fake_pci_function> pci_functions_;
  std::array<uint64_t, 3> event_log_{};  // format, first event, last event
  EFI_BOOT_SERVICES boot_{};
  EFI_RUNTIME_SERVICES runtime_{};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL input_{};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL output_{};
};

// The console's text for one levelled message.
inline std::string logged(const std::string& message) { return "EFI stub: " + message + "\n"; }
