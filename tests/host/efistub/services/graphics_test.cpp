/*
 * Checks the path from a graphics request to the screen_info record: choose a display, change its
 * mode if asked, then describe its framebuffer. screen_setup::set_up parses the request, allocates
 * the record and runs setup_graphics_output on it; the tests then read the record back from the
 * firmware's tables. Displays, the current mode and failures have to be arranged before set_up is
 * called.
 */
#include "efistub/services/graphics.h"

#include <cstring>

#include "efistub/firmware/console.h"
#include "efistub/screen_info.h"
#include "efistub/services/graphics_request.h"
#include "tests/host/fake_firmware.h"

namespace {

using mode = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

// The format is a plain number so that tests can also pass values the code does not know, such as
// 7 or 9.
mode plain(uint32_t width, uint32_t height, int32_t format) {
  return {0, width, height, EFI_GRAPHICS_PIXEL_FORMAT(format), {}, width};
}

mode masked(uint32_t width, uint32_t height, EFI_PIXEL_BITMASK masks) {
  return {0, width, height, PixelBitMask, masks, width};
}

constexpr int rgb = 0;
constexpr int bgr = 1;
constexpr int blt_only = 3;
// Red, green, blue and reserved masks with 24 bits in all, so a request for depth 24 can tell this
// mode from the 32-bit ones.
constexpr EFI_PIXEL_BITMASK bits_24 = {0xFF0000, 0xFF00, 0xFF, 0};

struct screen_setup : fake_firmware {
  EFI_STATUS set_up(const char* request) {
    parse_efifb_option(request);
    screen_info_record* record = alloc_screen_info();
    EXPECT_EQ(pool.at(address_of(record)), (pool_block{6, 64}));
    const EFI_STATUS status =
        setup_graphics_output(record, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, 4 * sizeof(EFI_HANDLE));
    // Only the record may remain; whatever else the setup took from the pool has to be given back.
    EXPECT_EQ(pool.size(), 1);
    return status;
  }

  // The width is a 16-bit field, so the upper half of the word read at 0x12 belongs to its
  // neighbour and is masked off.
  uint32_t width() const { return word_at(table_contents(guid::screen_info), 0x12) & 0xFFFF; }
};

// A usable display that shows the console wins over an earlier one that does not, and the first of
// several wins. An unusable format rules a display out even if it shows the console.
TEST(Graphics, PrefersTheUsableDisplayThatShowsTheConsole) {
  const struct {
    std::vector<std::pair<int, bool>> displays;  // format, and whether it shows the console
    uint32_t chosen;                             // from 1; 0 for none
  } cases[] = {
      {{{bgr, false}, {bgr, true}, {bgr, true}}, 2},
      {{{blt_only, true}, {bgr, false}, {rgb, false}}, 2},
      {{{blt_only, true}, {7, false}}, 0},
  };
  for (const auto& [displays, chosen] : cases) {
    screen_setup firmware;
    uint32_t number = 0;
    for (const auto& [pixel_format, shows_console] : displays) {
      // The width is the display's number, so the width in the record tells which display was
      // chosen.
      firmware.add_display({plain(++number, 1, pixel_format)}, shows_console);
    }
    EXPECT_EQ(firmware.set_up(""), chosen != 0 ? EFI_SUCCESS : EFI_NOT_FOUND);
    // With no usable display the width field reads 0xA5A5 instead of a display's number.
    EXPECT_EQ(firmware.width(), chosen != 0 ? chosen : 0xA5A5);
  }
}

TEST(Graphics, SetsTheRequestedModeOrSaysWhyNot) {
  // The index is the mode number. 800x600 and 1920x1080 occur in several formats, and 1080x1920
  // has the same area as 1920x1080, so ties have to be broken. The largest mode, 4000x4000, is
  // unusable.
  const std::vector<mode> modes = {
      plain(800, 600, rgb),        plain(800, 600, bgr),   masked(1920, 1080, bits_24),
      plain(4000, 4000, blt_only), plain(1920, 1080, rgb), plain(1920, 1080, bgr),
      plain(1080, 1920, bgr),      plain(4000, 100, rgb),
  };
  const char* no_such_mode = "Couldn't find requested mode";
  const struct {
    const char* request;
    uint32_t current;
    // The current mode stays if it meets the request; otherwise the first match is taken. auto
    // wants the largest area, then the greatest depth: from mode 1 it passes the 24-bit mode 2 and
    // picks 4, but from 6 it stays, since 4 is no better.
    uint32_t chosen;
    // An error here does not fail the setup: the display keeps its current mode and is described
    // as it is.
    const char* error = nullptr;
    // For "mode=1" the armed QueryMode failure goes unnoticed, as the mode is already current. For
    // "800x600" from mode 4 it hits the query of mode 0, so the search goes on to mode 1.
    const char* failing_call = "";
  } cases[] = {
      {"", 1, 1},
      {"mode=1", 1, 1, nullptr, "QueryMode"},
      {"mode=6", 1, 6},
      {"mode=8", 1, 1, "Requested mode is invalid"},
      {"mode=3", 1, 1, "Invalid PixelFormat"},
      {"mode=2", 1, 1, "Couldn't get mode information", "QueryMode"},
      {"mode=2", 1, 1, "Failed to set requested mode", "SetMode"},
      {"800x600", 1, 1},
      {"800x600-rgb", 1, 0},
      {"800x600", 4, 1, nullptr, "QueryMode"},
      {"1920x1080", 1, 2},
      {"1920x1080-32", 1, 4},
      {"1920x1080-bgr", 1, 5},
      {"1920x1080-24", 5, 2},
      {"800x600-24", 1, 1, no_such_mode},
      {"801x600", 1, 1, no_such_mode},
      {"800x601", 1, 1, no_such_mode},
      {"4000x4000", 1, 1, no_such_mode},
      {"auto", 1, 4},
      {"auto", 6, 6},
  };
  for (const auto& step : cases) {
    SCOPED_TRACE(format("%s from mode %u", step.request, step.current));
    screen_setup firmware;
    fake_display& display = firmware.add_display(modes);
    display.state.Mode = step.current;
    // Info has to match Mode, because it describes the mode that stays when nothing is changed.
    display.state.Info = &display.modes[step.current];
    firmware.fail(step.failing_call, device_error);

    EXPECT_EQ(firmware.set_up(step.request), EFI_SUCCESS);
    EXPECT_EQ(display.state.Mode, step.chosen);
    EXPECT_EQ(firmware.width(), modes[step.chosen].HorizontalResolution);
    EXPECT_EQ(firmware.console(), step.error ? logged(std::string("ERROR: ") + step.error) : "");
    // SetMode is called once when the mode changes or when the call itself fails, and not at all
    // when the current mode is kept.
    EXPECT_EQ(firmware.count("SetMode"),
              step.chosen != step.current || std::string(step.failing_call) == "SetMode" ? 1 : 0);
  }
}

TEST(Graphics, ListsTheModesEvenWhenQuietAndWaits) {
  for (const bool has_keyboard : {true, false}) {
    screen_setup firmware;
    efi_loglevel = 4;
    firmware.add_display({plain(800, 600, bgr), plain(1, 1, rgb), plain(640, 480, rgb),
                          masked(320, 200, {0xF800, 0x7E0, 0x1F, 0}), plain(2, 3, blt_only),
                          plain(4, 5, 9)});
    // Fails the second query, so mode 1 is missing from the list while the modes after it are
    // still shown.
    firmware.fail("QueryMode", device_error, 2);
    if (!has_keyboard) {
      firmware.table->ConIn = nullptr;
    }
    EXPECT_EQ(firmware.set_up("list"), EFI_SUCCESS);
    EXPECT_EQ(
        firmware.console(),
        "Available graphics modes are 0-5\n"
        "  * = current mode\n"
        "  - = unusable mode\n"
        "Mode   0 * : Resolution 800x600-bgr\n"
        "Mode   2   : Resolution 640x480-rgb\n"
        "Mode   3   : Resolution 320x200-16\n"
        "Mode   4  -: Resolution 2x3-blt\n"
        "Mode   5  -: Resolution 4x5-xxx\n"
        "\nPress any key to continue (or wait 10 seconds)\n" +
            (has_keyboard ? "" : logged("ERROR: Unable to read key, continuing in 10 seconds")));
    // Ticks are 100 ns, so dividing by 10 gives microseconds. With a keyboard the time passes on
    // the timer, without one in a stall, and either way it adds up to 10 seconds.
    EXPECT_EQ(firmware.timer_ticks / 10 + firmware.stalled_microseconds, 10'000'000);
    EXPECT_EQ(firmware.width(), 800);
  }
}

TEST(Graphics, DescribesTheFramebuffer) {
  const struct {
    mode shown;
    uint64_t base;
    uint32_t depth;
    // Follows the scan line of 1920 pixels, not the visible 1900: 1920 * 32 / 8 = 7680, and at
    // depth 9 it is 2160.
    uint32_t line_length;
    // Size and position of red, green, blue and reserved, in that order. The size spans from the
    // lowest to the highest set bit, gaps included: 0x90 has bits 4 and 7, giving size 4 at
    // position 4. The four sizes add up to the depth, here 4 + 2 + 2 + 1 = 9.
    bytes sizes_and_positions;
  } cases[] = {
      {plain(1900, 1080, rgb), 0x80000000, 32, 7680, {8, 0, 8, 8, 8, 16, 8, 24}},
      {plain(1900, 1080, bgr), 0x123456789000, 32, 7680, {8, 16, 8, 8, 8, 0, 8, 24}},
      {masked(1900, 1080, {0xF800, 0x7E0, 0x1F, 0}), 0, 16, 3840, {5, 11, 6, 5, 5, 0, 0, 0}},
      {masked(1900, 1080, {0x90, 0x3, 0x6, 0x80000000}), 0, 9, 2160, {4, 4, 2, 0, 2, 1, 1, 31}},
  };
  for (const auto& screen : cases) {
    screen_setup firmware;
    fake_display& display = firmware.add_display({screen.shown});
    display.modes[0].PixelsPerScanLine = 1920;
    display.state.FrameBufferBase = screen.base;
    ASSERT_EQ(firmware.set_up(""), EFI_SUCCESS);

    // All 64 bytes are compared, so every field not set below has to be zero in the record.
    bytes expected(64);
    const auto put = [&](size_t offset, size_t size, uint64_t value) {
      // Copies the low bytes of value, which relies on a little-endian host. It is also what cuts
      // the base to its lower 32 bits at 0x18.
      std::memcpy(&expected[offset], &value, size);
    };
    put(0x0F, 1, 0x70);
    put(0x12, 2, 1900);
    put(0x14, 2, 1080);
    put(0x16, 2, screen.depth);
    put(0x18, 4, screen.base);
    put(0x1C, 4, screen.line_length * 1080);
    put(0x24, 2, screen.line_length);
    std::ranges::copy(screen.sizes_and_positions, &expected[0x26]);
    put(0x32, 2, 1);
    // The value is 3 only when the base needs its upper half: 0x123456789000 is stored as
    // 0x56789000 here at 0x18 and 0x1234 at 0x3A.
    put(0x36, 4, screen.base >> 32 != 0 ? 3 : 1);
    put(0x3A, 4, screen.base >> 32);
    EXPECT_EQ(firmware.table_contents(guid::screen_info), expected);
  }
}

}  // namespace
