#include "efistub/services/pci.h"

#include <optional>

#include "efistub/firmware/console.h"
#include "efistub/firmware/handles.h"
#include "efistub/uefi/protocols.h"

namespace {

constexpr uint32_t command_register = 0x04;
constexpr uint16_t command_bus_master = 0x0004;

constexpr uint32_t class_register = 0x0A;
constexpr uint16_t class_vga_display = 0x0300;
constexpr uint16_t class_pci_bridge = 0x0604;

EFI_PCI_IO_PROTOCOL* pci_io_of(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* pci = nullptr;
  ignore_status(handle_protocol(handle, EFI_PCI_IO_PROTOCOL_GUID, &pci));
  return pci;
}

std::optional<uint16_t> read_register(EFI_PCI_IO_PROTOCOL* pci, uint32_t offset) {
  uint16_t value = 0;
  if (pci->Pci.Read(pci, EfiPciIoWidthUint16, offset, 1, &value) != EFI_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool is_behind_a_bridge(EFI_PCI_IO_PROTOCOL* pci) {
  UINTN segment = 0;
  UINTN bus = 0;
  UINTN device = 0;
  UINTN function = 0;
  return pci->GetLocation(pci, &segment, &bus, &device, &function) == EFI_SUCCESS && bus != 0;
}

// A display keeps its driver, so that its framebuffer stays as the kernel was told.
void disconnect_drivers(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* pci = pci_io_of(handle);
  if (pci == nullptr || !is_behind_a_bridge(pci)) {
    return;
  }
  const std::optional<uint16_t> device_class = read_register(pci, class_register);
  if (device_class && *device_class != class_vga_display) {
    ignore_status(boot_services().DisconnectController(handle, nullptr, nullptr));
  }
}

void stop_bridge(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* pci = pci_io_of(handle);
  if (pci == nullptr || read_register(pci, class_register) != class_pci_bridge) {
    return;
  }
  uint16_t command = read_register(pci, command_register).value_or(0);
  if ((command & command_bus_master) == 0) {
    return;
  }
  command ^= command_bus_master;
  if (pci->Pci.Write(pci, EfiPciIoWidthUint16, command_register, 1, &command) != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Failed to disable PCI busmastering\n");
  }
}

}  // namespace

void disable_pci_bus_mastering() {
  static constexpr char cannot_locate[] = LOG_ERROR "ERROR: Failed to locate PCI I/O handles'\n";
  UINTN size = 0;
  const EFI_STATUS status = locate_handles(EFI_PCI_IO_PROTOCOL_GUID, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) {
    if (status != EFI_SUCCESS && status != EFI_NOT_FOUND) {
      stub_log(cannot_locate);
    }
    return;
  }
  pool_buffer<EFI_HANDLE> pci_handle;
  if (allocate_pool(EfiLoaderData, size, pci_handle) != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
    return;
  }
  if (locate_handles(EFI_PCI_IO_PROTOCOL_GUID, &size, pci_handle.get()) != EFI_SUCCESS) {
    stub_log(cannot_locate);
    return;
  }

  // Drivers first: one may need its device to reach memory in order to stop cleanly.
  for (EFI_HANDLE handle : handles_in(pci_handle.get(), size)) {
    disconnect_drivers(handle);
  }
  for (EFI_HANDLE handle : handles_in(pci_handle.get(), size)) {
    stop_bridge(handle);
  }
}
