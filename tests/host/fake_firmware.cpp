/*
 * Implements enough of the UEFI services in host memory for the stub to run inside a unit test.
 * The constructor fills the service tables with lambdas, which reach the live object through a
 * global pointer, so one fake can be in use at a time. The services report to enter, which records
 * the call, runs a test's hook and picks a planned failure. State such as allocated pages, pool
 * blocks, tables and events lives in the object, where services check the stub's arguments against
 * it and tests inspect it afterwards.
 */
#include "tests/host/fake_firmware.h"

#include <cstring>

#include "efistub/firmware/console.h"
#include "efistub/options.h"
#include "efistub/runtime_map.h"
#include "efistub/services/graphics_request.h"

namespace {

constexpr uint64_t page = 4096;
constexpr uint32_t map_version = 1;

// The services are plain function pointers and cannot carry an object, so they find it here.
fake_firmware* current = nullptr;

// Ties references to the stub's globals, for both saving and restoring them. A global that is left
// out would carry its value from one test into the next.
auto stub_variables() {
  return std::tie(efi_loglevel, efi_nokaslr, efi_nochunk, efi_noinitrd, efi_novamap,
                  efi_disable_pci_dma, efi_cleared_flag, efi_virtmap_base, rt_memory_protection,
                  graphics_request);
}

void reset_stub_variables() {
  // The values are copied once, when the first fake is built, and so are the ones in force before
  // that fake's test changes them.
  static const auto initial =
      std::apply([](auto... values) { return std::tuple(values...); }, stub_variables());
  stub_variables() = initial;
}

}  // namespace

EFI_MEMORY_DESCRIPTOR free_region(uint64_t start, uint64_t size) {
  // The division rounds down, so a size should be a whole number of pages.
  return {EfiConventionalMemory, start, 0, size / page, 0x8};
}

EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t size) {
  return {EfiRuntimeServicesData, start, 0, size / page, 0x8000000000000008};
}

fake_firmware::fake_firmware()
    : table(pointer_at<EFI_SYSTEM_TABLE>(ram.take(sizeof(EFI_SYSTEM_TABLE)))),
      regions{free_region(0x40000000, 64 * MiB), runtime_region(0x5F003000, 3 * page)} {
  current = this;
  processor = {};
  reset_stub_variables();
  *table = {.Hdr = {.Signature = 0x5453595320494249},
            .ConIn = &input_,
            .ConOut = &output_,
            .RuntimeServices = &runtime_,
            .BootServices = &boot_};
  system_table = table;
  // The stub finds its loaded image by asking this handle for the protocol; the device handle
  // starts with no protocols.
  image_handle = add_handle({{guid::loaded_image, &loaded_image}});
  loaded_image.DeviceHandle = add_handle({});
  provide_memory();
  provide_handles();
  provide_console();
  provide_exit();
}

// The end of each fake's life checks for events and files that the stub left open.
fake_firmware::~fake_firmware() {
  EXPECT_THAT(open_events, testing::IsEmpty());
  EXPECT_EQ(open_files.size(), 0);
  current = nullptr;
}

fake_firmware& fake_firmware::self() { return *current; }

void fake_firmware::set_load_options(const std::u16string& text) {
  const auto* first = reinterpret_cast<const uint8_t*>(text.data());
  // The size is in bytes and leaves out a terminator, which is not stored either: "dtb=a" gives
  // 10.
  loaded_image.LoadOptionsSize = 2 * text.size();
  loaded_image.LoadOptions = pointer_at(ram.place({first, first + 2 * text.size()}));
}

void fake_firmware::fail(const std::string& name, EFI_STATUS status, size_t nth) {
  // nth counts calls of that name from 1.
  failing_names_[{name, nth}] = status;
}

size_t fake_firmware::count(const std::string& name) const {
  // Failed calls count too, since enter records a call before it chooses the answer.
  return std::count(calls.begin(), calls.end(), name);
}

// Any boot service may allocate behind the scenes, and so moves the map key on.
EFI_STATUS fake_firmware::enter(const std::string& name, bool is_boot_service) {
  fake_firmware& firmware = self();
  EXPECT_FALSE(is_boot_service && firmware.exited) << name << " after the exit";
  if (name != "ExitBootServices") {
    ++firmware.map_key_;
  }
  // failing_calls goes by the position among all calls, counted from 0, and wins over a failure
  // planned by name.
  const auto by_index = firmware.failing_calls.find(firmware.calls.size());
  firmware.calls.push_back(name);
  // The hook runs after the call is recorded but before the service does its work, so it can
  // change what this very call finds. It can even plan the call's failure by name, which is looked
  // up afterwards.
  if (firmware.on_call.contains(name)) {
    firmware.on_call[name]();
  }
  if (by_index != firmware.failing_calls.end()) {
    return by_index->second;
  }
  const auto by_name = firmware.failing_names_.find({name, firmware.count(name)});
  return by_name != firmware.failing_names_.end() ? by_name->second : EFI_SUCCESS;
}

// Merges neighbouring pages, relying on their ascending order: pages at 0x1000, 0x2000 and 0x5000
// give two ranges, of 0x2000 and 0x1000 bytes. Two allocations that touch therefore look like one.
page_ranges fake_firmware::pages() const {
  page_ranges ranges;
  for (const uint64_t address : pages_) {
    if (ranges.empty() || ranges.back().first + ranges.back().second != address) {
      ranges.emplace_back(address, 0);
    }
    ranges.back().second += page;
  }
  return ranges;
}

uint32_t fake_firmware::allocate(uint32_t type, const bytes& contents) {
  // The pool entry is what lets FreePool accept the block and table_contents find its length.
  const uint32_t address = ram.place(contents);
  pool[address] = {type, uint32_t(contents.size())};
  return address;
}

// A release takes place even when it is told to answer with a failure.
void fake_firmware::provide_memory() {
  boot_.AllocatePool = [](EFI_MEMORY_TYPE type, UINTN size, void** buffer) {
    // Noted before a failure can return, so refused requests are listed as well.
    self().pool_requests.push_back(size);
    RETURN_IF_FAILED(enter("AllocatePool"));
    // Larger requests stand for exhausted memory. Granted blocks are filled with 0xA5, so code
    // that counts on zeroed memory shows up.
    if (size > 16 * MiB) {
      return out_of_resources;
    }
    *buffer = pointer_at(self().allocate(type, bytes(size, 0xA5)));
    return EFI_SUCCESS;
  };

  boot_.FreePool = [](void* buffer) {
    const uint32_t address = address_of(buffer);
    for (const auto& [name, installed] : self().tables) {
      EXPECT_NE(installed, address) << "the table " << name << " is freed while it is installed";
    }
    // Taking the entry out makes a second release of the same block fail the test.
    if (const auto block = self().pool.extract(address)) {
      // The contents are saved before the block is retired, so that a test can check whether they
      // were wiped.
      self().contents_when_freed[address] = bytes_at(address, block.mapped().size);
      low_memory::retire(address, block.mapped().size);
    } else {
      ADD_FAILURE() << "FreePool of " << buffer << ", which is not allocated";
    }
    return enter("FreePool");
  };

  boot_.AllocatePages = [](EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, UINTN count,
                           EFI_PHYSICAL_ADDRESS* memory) {
    EXPECT_EQ(type, 2);
    const uint64_t size = count * page;
    uint64_t start = *memory;
    // With how equal to 1, *memory comes in as the highest address allowed; otherwise it is the
    // exact start wanted.
    if (how == 1) {
      self().page_limits.push_back(*memory);
    }
    RETURN_IF_FAILED(enter("AllocatePages"));
    if (how == 1) {
      // The limit applies to the last byte: a page at 0x0FFFF000 still fits under 0x0FFFFFFF. For
      // an exact start, equal lower bounds mean that no page in the range is taken yet.
      if (size > 16 * MiB || (start = self().ram.take(size, page)) + size - 1 > *memory) {
        return not_found;
      }
    } else if (start % page != 0 ||
               self().pages_.lower_bound(start) != self().pages_.lower_bound(start + size) ||
               std::ranges::none_of(self().regions, [&](const EFI_MEMORY_DESCRIPTOR& region) {
                 // The whole range has to lie in one free region; a range across two adjoining
                 // regions is refused.
                 return region.Type == 7 && start >= region.PhysicalStart &&
                        start + size <= region.PhysicalStart + region.NumberOfPages * page;
               })) {
      return not_found;
    }
    // Pages are entered singly, so the stub may give back part of an allocation.
    for (uint64_t offset = 0; offset < size; offset += page) {
      self().pages_.insert(start + offset);
    }
    *memory = start;
    return EFI_SUCCESS;
  };

  boot_.FreePages = [](EFI_PHYSICAL_ADDRESS start, UINTN count) {
    size_t freed = 0;
    for (uint64_t i = 0; i < count; ++i) {
      freed += self().pages_.erase(start + i * page);
    }
    // Pages that were not allocated, or an empty release, fail the test.
    EXPECT_TRUE(count != 0 && freed == count) << count << " pages at " << std::hex << start;
    // Pages at an exact address can lie outside low memory and then exist just in the set. The
    // unsigned difference covers both bounds, since a lower start wraps to a huge number.
    if (start - low_memory::start < low_memory::size) {
      low_memory::retire(start, count * page);
    }
    return enter("FreePages");
  };

  boot_.GetMemoryMap = [](UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* stride,
                          uint32_t* version) {
    RETURN_IF_FAILED(enter("GetMemoryMap"));
    *stride = self().desc_size;
    // The size needed is stored whether or not the buffer suffices, so a first call with size 0
    // serves as a query; the key and version are set on success alone.
    const UINTN offered = std::exchange(*size, self().regions.size() * *stride);
    if (offered < *size) {
      return buffer_too_small;
    }
    // When desc_size exceeds 40, the gaps between descriptors keep 0xEE, so stepping by the
    // structure's size instead of the stride reads rubbish.
    std::memset(map, 0xEE, offered);
    for (size_t offset = 0; offset < *size; offset += *stride) {
      std::memcpy(reinterpret_cast<uint8_t*>(map) + offset, &self().regions[offset / *stride], 40);
    }
    *key = self().map_key_;
    *version = map_version;
    return EFI_SUCCESS;
  };
}

EFI_HANDLE fake_firmware::add_handle(protocol_list protocols) {
  // A handle is the address of its protocol list, so handles_ must not move its elements when it
  // grows.
  return &handles_.emplace_back(std::move(protocols));
}

std::vector<EFI_HANDLE> fake_firmware::handles_with(const EFI_GUID* protocol) {
  std::vector<EFI_HANDLE> found;
  for (protocol_list& handle : handles_) {
    if (handle.contains(guid::text_of(protocol))) {
      found.push_back(&handle);
    }
  }
  return found;
}

uint32_t fake_firmware::add_table(const std::string& name, const bytes& contents) {
  // The table gets no pool entry. To have it freed by the stub or read through table_contents, a
  // test has to add one.
  tables[name] = ram.place(contents);
  publish_tables();
  return tables[name];
}

bytes fake_firmware::table_contents(const std::string& name) const {
  return bytes_at(tables.at(name), pool.at(tables.at(name)).size);
}

void fake_firmware::publish_tables() {
  // The list is rebuilt from the map, which may move it, so this has to follow each change to
  // tables.
  table_list_ = std::vector<EFI_CONFIGURATION_TABLE>(tables.size());
  auto entry = table_list_.begin();
  for (const auto& [name, address] : tables) {
    std::memcpy(&entry->VendorGuid, guid::stored_form(name).data(), sizeof(EFI_GUID));
    entry++->VendorTable = pointer_at(address);
  }
  table->NumberOfTableEntries = table_list_.size();
  table->ConfigurationTable = table_list_.data();
}

void fake_firmware::provide_handles() {
  boot_.HandleProtocol = [](EFI_HANDLE handle, const EFI_GUID* protocol, void** interface) {
    RETURN_IF_FAILED(enter("HandleProtocol"));
    const protocol_list& protocols = *static_cast<protocol_list*>(handle);
    if (!protocols.contains(guid::text_of(protocol))) {
      return unsupported;
    }
    *interface = protocols.at(guid::text_of(protocol));
    return EFI_SUCCESS;
  };

  boot_.LocateProtocol = [](const EFI_GUID* protocol, void*, void** interface) {
    RETURN_IF_FAILED(enter("LocateProtocol"));
    const std::vector<EFI_HANDLE> found = self().handles_with(protocol);
    if (found.empty()) {
      return not_found;
    }
    *interface = static_cast<protocol_list*>(found[0])->at(guid::text_of(protocol));
    return EFI_SUCCESS;
  };

  boot_.LocateHandle = [](EFI_LOCATE_SEARCH_TYPE how, const EFI_GUID* protocol, void*, UINTN* size,
                          EFI_HANDLE* buffer) {
    RETURN_IF_FAILED(enter("LocateHandle"));
    // Searching by protocol is the one kind supported.
    EXPECT_EQ(how, 2);
    const std::vector<EFI_HANDLE> found = self().handles_with(protocol);
    if (found.empty()) {
      return not_found;
    }
    const UINTN offered = std::exchange(*size, found.size() * sizeof(EFI_HANDLE));
    if (offered < *size) {
      return buffer_too_small;
    }
    std::copy(found.begin(), found.end(), buffer);
    return EFI_SUCCESS;
  };

  boot_.LocateDevicePath = [](const EFI_GUID* protocol, const EFI_DEVICE_PATH_PROTOCOL** path,
                              EFI_HANDLE* handle) {
    RETURN_IF_FAILED(enter("LocateDevicePath"));
    const bytes initrd_path =
        bytes{4, 3, 20, 0} + guid::stored_form(guid::initrd_media) + bytes{0x7F, 0xFF, 4, 0};
    const std::vector<EFI_HANDLE> found = self().handles_with(protocol);
    // The path has to match in full: 4 bytes, the 16 of the GUID and 4 more. On a match it is
    // moved on by 20 bytes, divided by the element size because pointer arithmetic counts
    // elements, and so points at the last four.
    if (found.empty() || std::memcmp(*path, initrd_path.data(), initrd_path.size()) != 0) {
      return not_found;
    }
    *handle = found[0];
    *path += 20 / sizeof(**path);
    return EFI_SUCCESS;
  };

  boot_.InstallConfigurationTable = [](const EFI_GUID* name, void* contents) {
    RETURN_IF_FAILED(enter("InstallConfigurationTable"));
    if (contents != nullptr) {
      self().tables[guid::text_of(name)] = address_of(contents);
    } else {
      // A null pointer removes a table, which must have been installed.
      EXPECT_EQ(self().tables.erase(guid::text_of(name)), 1);
    }
    self().publish_tables();
    return EFI_SUCCESS;
  };

  runtime_.GetVariable = [](const char16_t* name, const EFI_GUID* vendor, uint32_t* attributes,
                            UINTN* size, void* data) {
    RETURN_IF_FAILED(enter("GetVariable"));
    // Names are narrowed character by character, which suits ASCII, and joined with the GUID text
    // to form the key.
    const std::u16string wide = name;
    const auto found =
        self().variables.find(std::string(wide.begin(), wide.end()) + " " + guid::text_of(vendor));
    if (found == self().variables.end()) {
      return not_found;
    }
    const bytes& value = found->second.value;
    // The true size is reported in either case, while data and attributes are written just when
    // the buffer is large enough.
    if (std::exchange(*size, value.size()) < value.size()) {
      return buffer_too_small;
    }
    std::memcpy(data, value.data(), value.size());
    if (attributes != nullptr) {
      *attributes = found->second.attributes;
    }
    return EFI_SUCCESS;
  };
}

std::string fake_firmware::console() const {
  std::string text;
  for (const std::u16string& write : writes) {
    text.append(write.begin(), write.end());
  }
  // Expected texts can then use a bare newline.
  std::erase(text, '\r');
  return text;
}

void fake_firmware::provide_console() {
  output_.OutputString = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text) {
    // The text is kept even if the call is told to fail.
    self().writes.emplace_back(text);
    return enter("OutputString");
  };

  input_.WaitForKey = &input_;
  // The key stays waiting after it is read, and reading without one throws.
  input_.ReadKeyStroke = [](EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) {
    RETURN_IF_FAILED(enter("ReadKeyStroke"));
    *key = {0, self().waiting_key.value()};
    return EFI_SUCCESS;
  };

  boot_.CreateEvent = [](uint32_t type, UINTN, void*, void*, EFI_EVENT* event) {
    RETURN_IF_FAILED(enter("CreateEvent"));
    EXPECT_EQ(type, 0x80000000);
    *event = pointer_at(self().ram.take(1));
    // The address of a byte taken from ram serves as the event, so it differs from other open
    // ones.
    self().open_events.insert(*event);
    return EFI_SUCCESS;
  };

  boot_.SetTimer = [](EFI_EVENT event, EFI_TIMER_DELAY type, uint64_t ticks) {
    RETURN_IF_FAILED(enter("SetTimer"));
    EXPECT_TRUE(self().open_events.contains(event) && type == 2);
    self().timer_ticks = ticks;
    return EFI_SUCCESS;
  };

  boot_.WaitForEvent = [](UINTN count, EFI_EVENT* events, UINTN* index) {
    RETURN_IF_FAILED(enter("WaitForEvent"));
    // Nothing really waits: a waiting key wins, otherwise the first open event counts as
    // signalled, so one has to be open.
    EFI_EVENT signalled = self().waiting_key ? &self().input_ : *self().open_events.begin();
    *index = std::find(events, events + count, signalled) - events;
    // The index equals count if the stub did not wait for the signalled event.
    EXPECT_LT(*index, count);
    return EFI_SUCCESS;
  };

  boot_.CloseEvent = [](EFI_EVENT event) {
    // The event counts as closed even when the answer is a failure, and a second close fails the
    // test.
    EXPECT_EQ(self().open_events.erase(event), 1);
    return enter("CloseEvent");
  };

  boot_.Stall = [](UINTN microseconds) {
    self().stalled_microseconds += microseconds;
    return enter("Stall");
  };
}

void fake_firmware::provide_exit() {
  boot_.ExitBootServices = [](EFI_HANDLE handle, UINTN key) {
    EXPECT_EQ(handle, self().image_handle);
    // Compared before enter is called. Other calls made through enter as boot services move the
    // key, so the map has to be read last.
    EXPECT_EQ(key, self().map_key_) << "the stub has called the firmware since it read the map";
    RETURN_IF_FAILED(enter("ExitBootServices"));
    // Each queued change makes one exit fail: it alters the map and moves the key, so the stub has
    // to read the map again before it retries.
    if (!self().map_changes.empty()) {
      self().map_changes.front()();
      self().map_changes.pop_front();
      ++self().map_key_;
      return invalid_parameter;
    }
    // From here on, enter reports any boot service call as a test failure.
    self().exited = true;
    return EFI_SUCCESS;
  };

  runtime_.SetVirtualAddressMap = [](UINTN size, UINTN stride, uint32_t version,
                                     EFI_MEMORY_DESCRIPTOR* map) {
    // The call is valid after the exit and until it has succeeded once; a planned failure leaves
    // virtual_map unset.
    EXPECT_TRUE(self().exited && !self().virtual_map);
    EXPECT_TRUE(stride == self().desc_size && version == map_version);
    RETURN_IF_FAILED(enter("SetVirtualAddressMap", false));
    self().virtual_map.emplace();
    // Steps by the stride, which may be larger than the descriptor, and copies the entries so that
    // tests can read them later.
    for (uint32_t offset = 0; offset < size; offset += stride) {
      self().virtual_map->push_back(*pointer_at<EFI_MEMORY_DESCRIPTOR>(address_of(map) + offset));
    }
    return EFI_SUCCESS;
  };
}
