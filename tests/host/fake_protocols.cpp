// The fake firmware's optional devices.
#include <cstring>
#include <numeric>

#include "efistub/firmware/system_table.h"
#include "tests/host/fake_firmware.h"

// The callbacks are lambdas without captures, since the protocol holds plain function pointers.
// They find their state through `self()` and the handle instead. `open_files` owns the object, so
// a handle is good until `Close` erases it.
EFI_FILE_PROTOCOL* fake_firmware::open_file(bytes contents) {
  auto file = std::make_unique<fake_file>();
  file->contents = std::move(contents);

  file->Open = [](EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** opened, const char16_t* name,
                  uint64_t mode, uint64_t attributes) {
    EXPECT_TRUE(mode == 1 && attributes == 0);
    // Recorded ahead of `enter`, so an open that is made to fail still shows which name was asked
    // for.
    self().names_opened.emplace_back(name);
    RETURN_IF_FAILED(enter("Open"));
    // The lookup ignores the handle that `Open` was called on: a name must equal a key of `files`
    // exactly, as there are no folders.
    if (!self().files.contains(name)) {
      return not_found;
    }
    *opened = open_file(self().files.at(name));
    return EFI_SUCCESS;
  };

  file->Close = [](EFI_FILE_PROTOCOL* handle) {
    // Erasing destroys the file. Any count but 1 means that the handle was closed before or never
    // came from `open_file`. It happens even if `Close` is told to fail.
    EXPECT_EQ(self().open_files.erase(handle), 1);
    return enter("Close");
  };

  file->GetInfo = [](EFI_FILE_PROTOCOL* handle, const EFI_GUID* type, UINTN* size, void* buffer) {
    RETURN_IF_FAILED(enter("GetInfo"));
    EXPECT_TRUE(guid::text_of(type) == guid::file_info && *size == 592);
    // The filler makes fields that are not set here hold rubbish instead of zeros. Only element 1
    // is set, the file size in EFI_FILE_INFO, and `claimed_file_size` can make it disagree with
    // the contents.
    std::memset(buffer, 0xEE, *size);
    static_cast<uint64_t*>(buffer)[1] =
        self().claimed_file_size.value_or(self().open_files.at(handle)->contents.size());
    return EFI_SUCCESS;
  };

  file->Read = [](EFI_FILE_PROTOCOL* handle, UINTN* size, void* buffer) {
    self().read_requests.push_back(*size);
    RETURN_IF_FAILED(enter("Read"));
    // The count is the least of the request, `largest_read` and what is left. With 10 bytes and a
    // `largest_read` of 4, requests for 100 deliver 4, 4, 2 and then 0, which is success at the
    // end of the file.
    fake_file& source = *self().open_files.at(handle);
    *size =
        std::min<size_t>({*size, self().largest_read, source.contents.size() - source.position});
    std::copy_n(source.contents.data() + source.position, *size, static_cast<uint8_t*>(buffer));
    source.position += *size;
    return EFI_SUCCESS;
  };

  // Taken before the move, which leaves `file` empty.
  EFI_FILE_PROTOCOL* handle = file.get();
  self().open_files[handle] = std::move(file);
  return handle;
}

// The root that `OpenVolume` returns is an empty file; it serves only to call `Open` on. A second
// volume would share `files` with the first and replace its contents.
void fake_firmware::add_volume(std::map<std::u16string, bytes> named_files) {
  static EFI_SIMPLE_FILE_SYSTEM_PROTOCOL volume = {
      .OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL** root) {
        RETURN_IF_FAILED(enter("OpenVolume"));
        *root = open_file({});
        return EFI_SUCCESS;
      }};
  files = std::move(named_files);
  loaded_image.DeviceHandle = add_handle({{guid::file_system, &volume}});
}

void fake_firmware::add_initrd(bytes contents) {
  static EFI_LOAD_FILE2_PROTOCOL provider = {[](EFI_LOAD_FILE2_PROTOCOL*,
                                                const EFI_DEVICE_PATH_PROTOCOL* path,
                                                bool boot_policy, UINTN* size, void* buffer) {
    RETURN_IF_FAILED(enter("LoadFile"));
    // Type 0x7F is the end node of a device path, so the caller must pass the path that remains
    // after the provider's own, which is empty.
    EXPECT_TRUE(path->Type == 0x7F && !boot_policy);
    const bytes& data = self().initrd;
    // `exchange` stores the full size while the old one is compared. For 10 bytes of data, a size
    // of 4 becomes 10 and the call fails; a second call with 10 and a buffer gets the data. A null
    // buffer fails whatever the size.
    if (std::exchange(*size, data.size()) < data.size() || buffer == nullptr) {
      return buffer_too_small;
    }
    std::copy(data.begin(), data.end(), static_cast<uint8_t*>(buffer));
    return EFI_SUCCESS;
  }};
  initrd = std::move(contents);
  add_handle({{guid::load_file2, &provider}});
}

fake_display& fake_firmware::add_display(std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> modes,
                                         bool shows_console) {
  // A deque keeps its elements in place as it grows, so the returned reference and the handle's
  // pointer survive further displays.
  fake_display& display = displays_.emplace_back();
  display.modes = std::move(modes);
  // The display starts in mode 0. `modes` must be filled before this line, because the state
  // points into its storage.
  display.state = {uint32_t(display.modes.size()), 0, display.modes.data(), 36, 0x70000000};
  display.Mode = &display.state;

  display.QueryMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* output, uint32_t number, UINTN* size,
                         EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) {
    // A failure has to return before the allocation, or the caller would get an error along with a
    // pool block that it knows nothing of. On success the caller owns the block.
    RETURN_IF_FAILED(enter("QueryMode"));
    *size = sizeof(**info);
    *info = pointer_at<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION>(self().allocate(4, bytes(*size)));
    **info = static_cast<fake_display*>(output)->modes.at(number);
    return EFI_SUCCESS;
  };

  display.SetMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* output, uint32_t number) {
    RETURN_IF_FAILED(enter("SetMode"));
    // Number and description change together, so the caller sees the new mode through `Mode` at
    // once. A number out of range makes `at` throw.
    output->Mode->Mode = number;
    output->Mode->Info = &static_cast<fake_display*>(output)->modes.at(number);
    return EFI_SUCCESS;
  };

  protocol_list protocols = {{guid::graphics_output, &display}};
  // The null interface only marks the handle; it offers nothing to call.
  if (shows_console) {
    protocols[guid::console_out] = nullptr;
  }
  add_handle(protocols);
  return display;
}

void fake_firmware::add_rng() {
  static EFI_RNG_PROTOCOL generator = {.GetRNG = [](EFI_RNG_PROTOCOL*, const EFI_GUID* algorithm,
                                                    UINTN size, uint8_t* value) {
    // Noted before `enter`, so a failed request is listed too. A null algorithm asks for the
    // generator's default.
    self().rng_algorithms.push_back(algorithm != nullptr ? guid::text_of(algorithm) : "default");
    std::iota(value, value + size, 1);  // also when it fails, which leaves something to wipe
    return enter("GetRNG");
  }};
  add_handle({{guid::rng, &generator}});
}

void fake_firmware::add_tpm(uint32_t log_format, uint64_t first_event, uint64_t last_event) {
  static EFI_TCG2_PROTOCOL tpm = {
      .GetEventLog = [](EFI_TCG2_PROTOCOL*, EFI_TCG2_EVENT_LOG_FORMAT wanted,
                        EFI_PHYSICAL_ADDRESS* first, EFI_PHYSICAL_ADDRESS* last,
                        uint8_t* truncated) {
        RETURN_IF_FAILED(enter("GetEventLog"));
        // There is one log in one format. A request for another format fails, which lets a test
        // see how the caller moves on to the next.
        if (wanted != self().event_log_[0]) {
          return invalid_parameter;
        }
        *first = self().event_log_[1];
        *last = self().event_log_[2];
        *truncated = 0;
        return EFI_SUCCESS;
      }};
  event_log_ = {log_format, first_event, last_event};
  add_handle({{guid::tcg2, &tpm}});
}

fake_pci_function& fake_firmware::add_pci_function(UINTN bus, uint16_t device_class,
                                                   uint16_t command) {
  fake_pci_function& function =
      pci_functions_.emplace_back(fake_pci_function{{}, bus, device_class, command});

  function.GetLocation = [](EFI_PCI_IO_PROTOCOL* pci, UINTN* segment, UINTN* bus_number,
                            UINTN* device, UINTN* function_number) {
    RETURN_IF_FAILED(enter("GetLocation"));
    *segment = *device = *function_number = 1;
    *bus_number = static_cast<fake_pci_function*>(pci)->bus;
    return EFI_SUCCESS;
  };

  function.Pci.Read = [](EFI_PCI_IO_PROTOCOL* pci, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset,
                         UINTN count, void* buffer) {
    RETURN_IF_FAILED(enter("Pci.Read"));
    // Both reads are of one 16-bit word: the command register at 0x04, and at 0x0A the subclass in
    // the low byte with the base class above it. A PCI-to-PCI bridge therefore has `device_class`
    // 0x0604.
    EXPECT_TRUE(width == 1 && count == 1 && (offset == 0x04 || offset == 0x0A));
    const auto& source = *static_cast<fake_pci_function*>(pci);
    *static_cast<uint16_t*>(buffer) = offset == 0x04 ? source.command : source.device_class;
    return EFI_SUCCESS;
  };

  function.Pci.Write = [](EFI_PCI_IO_PROTOCOL* pci, EFI_PCI_IO_PROTOCOL_WIDTH width,
                          uint32_t offset, UINTN count, void* buffer) {
    RETURN_IF_FAILED(enter("Pci.Write"));
    EXPECT_TRUE(width == 1 && count == 1 && offset == 0x04);
    static_cast<fake_pci_function*>(pci)->command = *static_cast<uint16_t*>(buffer);
    return EFI_SUCCESS;
  };

  boot_.DisconnectController = [](EFI_HANDLE handle, EFI_HANDLE driver, EFI_HANDLE child) {
    RETURN_IF_FAILED(enter("DisconnectController"));
    EXPECT_TRUE(driver == nullptr && child == nullptr);
    // Drivers must be disconnected before the first command register is written, since a bridge
    // that no longer passes traffic cuts off the devices behind it.
    EXPECT_EQ(self().count("Pci.Write"), 0) << "a driver is stopped behind a stopped bridge";
    // A handle is the address of its `protocol_list`. The list holds the `fake_pci_function`
    // itself as `void*`, so the cast back is exact.
    void* pci = static_cast<protocol_list*>(handle)->at(guid::pci_io);
    static_cast<fake_pci_function*>(pci)->connected = false;
    return EFI_SUCCESS;
  };

  add_handle({{guid::pci_io, &function}});
  return function;
}
