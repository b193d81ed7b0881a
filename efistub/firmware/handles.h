// Finding handles and their protocols.
#pragma once

#include <span>

#include "efistub/firmware/pool.h"

template <typename Protocol>
EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID& guid, Protocol** protocol) {
  void* interface = nullptr;
  RETURN_IF_FAILED(boot_services().HandleProtocol(handle, &guid, &interface));
  *protocol = static_cast<Protocol*>(interface);
  return EFI_SUCCESS;
}

template <typename Protocol>
EFI_STATUS locate_protocol(const EFI_GUID& guid, Protocol** protocol) {
  void* interface = nullptr;
  RETURN_IF_FAILED(boot_services().LocateProtocol(&guid, nullptr, &interface));
  *protocol = static_cast<Protocol*>(interface);
  return EFI_SUCCESS;
}

// Lists the handles that carry a protocol. `size` is in bytes, in and out: given 0 and no buffer,
// the firmware answers EFI_BUFFER_TOO_SMALL and the size needed if there is any such handle.
inline EFI_STATUS locate_handles(const EFI_GUID& guid, UINTN* size, EFI_HANDLE* buffer) {
  return boot_services().LocateHandle(ByProtocol, &guid, nullptr, size, buffer);
}

using handle_list = std::span<const EFI_HANDLE>;

inline handle_list handles_in(const EFI_HANDLE* buffer, UINTN size) {
  return {buffer, size / sizeof(EFI_HANDLE)};
}
