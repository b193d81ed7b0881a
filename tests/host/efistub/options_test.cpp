/*
 * Checks how parse_stub_options walks a command line and sets global flags, the log level and the
 * graphics request. settings() turns those globals into one string, so a row also shows which
 * options had no effect. Options act from left to right, and a bare "--" ends the search.
 */
#include "efistub/options.h"

#include "efistub/firmware/console.h"
#include "efistub/services/graphics_request.h"
#include "tests/host/fake_firmware.h"

namespace {

std::string settings() {
  std::string text = format("level %d", efi_loglevel);
  text += efi_noinitrd ? ", no initrd" : "";
  text += efi_nochunk ? ", no chunks" : "";
  text += efi_novamap ? ", no map" : "";
  text += efi_disable_pci_dma ? ", no DMA" : "";
  text += graphics_request.kind != request_kind::none
              ? format(", video %u", uint32_t(graphics_request.kind))
              : "";
  return text;
}

// Names match whole and by case, and quotes keep blanks inside one option. quiet sets level 4 and
// efi=debug sets 10, so the later one wins. Each efi= with a value, even an empty one, first
// resets nochunk and novamap, but neither the DMA flag nor the level. no_disable_early_pci_dma
// wins over the positive form even when it comes first.
TEST(Options, ActInTheOrderInWhichTheyStand) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "level 7"},
      {" \t quiet=0  noinitrd nokaslr=0 ", "level 4, no initrd"},
      {"quiet efi=debug", "level 10"},
      {"efi=debug quiet", "level 4"},
      {"Quiet quietly efi video x=\"y quiet\"", "level 7"},
      {"\"quiet\"", "level 4"},
      {"-- quiet", "level 7"},
      {"--=1 quiet", "level 4"},
      {"efi=nochunk,novamap,disable_early_pci_dma", "level 7, no chunks, no map, no DMA"},
      {"efi=nochunk,novamap,disable_early_pci_dma,debug efi=", "level 10, no DMA"},
      {"efi=novamap efi", "level 7, no map"},
      {"efi=no_disable_early_pci_dma,disable_early_pci_dma", "level 7"},
      {"efi=\"novamap, debug\"", "level 7, no map"},
      {"video=efifb:list video=vesa:auto video=efifb", "level 7, video 4"},
      {"video=efifb:auto video=efifb:800x600", "level 7, video 2"},
      {std::string(1018, ' ') + "quietly", "level 4"},  // 1023 bytes are looked at
  };
  for (const auto& [cmdline, expected] : cases) {
    fake_firmware firmware;
    EXPECT_EQ(parse_stub_options(cmdline.c_str()), EFI_SUCCESS);
    EXPECT_EQ(settings(), expected) << cmdline;
    // Holds for every row, also for those that do not mention nokaslr.
    EXPECT_TRUE(efi_nokaslr);
    EXPECT_THAT(firmware.pool, testing::IsEmpty());
  }
}

TEST(Options, OnlyAnEfiOptionClearsTheClearedFlag) {
  fake_firmware firmware;
  efi_cleared_flag = true;
  EXPECT_EQ(parse_stub_options(nullptr), EFI_SUCCESS);
  EXPECT_FALSE(efi_cleared_flag_is_clear());
  // The item x is unknown, yet the efi= option alone is enough to clear the flag.
  EXPECT_EQ(parse_stub_options("efi=x"), EFI_SUCCESS);
  EXPECT_TRUE(efi_cleared_flag_is_clear());
}

}  // namespace
