/*
 * Makes one firmware call fail at a time while the stub loads an initrd, and checks the status,
 * the address and size it hands back, and that no pages stay allocated.
 */
#include "efistub/services/initrd.h"

#include "tests/host/fake_firmware.h"

namespace {

TEST(Initrd, IsAbsentOnlyWhenNobodyOffersOne) {
  const struct {
    const char* call;
    size_t nth;
    EFI_STATUS answer;
    EFI_STATUS result;
  } cases[] = {
      {"LocateDevicePath", 1, EFI_NOT_FOUND, EFI_SUCCESS},
      {"HandleProtocol", 1, EFI_NOT_FOUND, EFI_SUCCESS},
      {"HandleProtocol", 1, EFI_UNSUPPORTED, EFI_UNSUPPORTED},
      {"LoadFile", 1, EFI_NOT_FOUND, EFI_LOAD_ERROR},
      {"AllocatePages", 1, EFI_NOT_FOUND, EFI_NOT_FOUND},
      {"AllocatePages", 1, EFI_OUT_OF_RESOURCES, EFI_OUT_OF_RESOURCES},
      {"LoadFile", 2, EFI_NOT_FOUND, EFI_LOAD_ERROR},
  };
  for (const auto& fault : cases) {
    SCOPED_TRACE(fault.call);
    fake_firmware firmware;
    firmware.add_initrd(bytes(10));
    firmware.fail(fault.call, fault.answer, fault.nth);
    // Both start at 1 so that a wrong or missing write shows: an absent initrd has to set them to
    // 0, while a failure has to leave them at 1.
    uint32_t address = 1;
    uint32_t size = 1;
    EXPECT_EQ(load_initrd_from_media_path(nullptr, &address, &size, 0, UINT32_MAX), fault.result);
    EXPECT_EQ(address, fault.result == EFI_SUCCESS ? 0 : 1);
    EXPECT_EQ(size, address);
    EXPECT_THAT(firmware.pages(), testing::IsEmpty());
    EXPECT_EQ(firmware.console(), "");
  }
}

TEST(Initrd, HasTheSizeThatTheLoadReports) {
  fake_firmware firmware;
  firmware.add_initrd(bytes(10));
  // The file shrinks from 10 to 7 bytes while its memory is being allocated, so the size handed
  // back has to come from the load that follows.
  firmware.on_call["AllocatePages"] = [&] { firmware.initrd.resize(7); };
  uint32_t address = 0;
  uint32_t size = 0;
  EXPECT_EQ(load_initrd_from_media_path(nullptr, &address, nullptr, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(load_initrd_from_media_path(nullptr, &address, &size, 0, UINT32_MAX), EFI_SUCCESS);
  EXPECT_EQ(size, 7);
}

}  // namespace
