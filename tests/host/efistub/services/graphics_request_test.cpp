/*
 * Checks how parse_efifb_option turns a comma-separated list into the global graphics_request.
 * Items that do not parse are skipped, and a later valid item takes over from an earlier one.
 */
#include "efistub/services/graphics_request.h"

#include "tests/host/fake_firmware.h"

namespace {

TEST(GraphicsRequest, IsTheLastValidItem) {
  using fields = std::array<int64_t, 5>;  // kind, mode or width, height, format, depth
  const std::pair<const char*, fields> cases[] = {
      {"", {}},
      {"1024x768", {2, 1024, 768, -1, 0}},
      {"010x010-rgb", {2, 10, 10, 0, 0}},
      {"1x2-32,1024x768-bgr,", {2, 1024, 768, 1, 0}},
      {"1920x1080-32", {2, 1920, 1080, -1, 32}},
      {"1024x768-256", {2, 1024, 768, -1, 0}},
      {"0x5", {2, 0, 5, -1, 0}},
      {"1024x768-rgb32,1024x768-,1024x,x768,800X600,1x2 , 1x2,1x-2,1", {}},
      {"Auto,automatic,lis,MODE=1,mode=3x,mode=08,mode=-1,mode", {}},
      {"mode=0x1f", {1, 31}},
      {"mode=010", {1, 8}},
      {"mode=5,mode=,", {1, 0}},
      {"mode=0x100000002", {1, 2}},
      {"list,auto", {3}},
      {"auto,,list,bogus", {4}},
      {"1024x768-24,mode=2,3x", {1, 2, 768, -1, 24}},
  };
  for (const auto& [list, expected] : cases) {
    const fake_firmware fresh_start;
    parse_efifb_option(list);
    const graphics_request_record& request = graphics_request;
    EXPECT_EQ((fields{uint32_t(request.kind), request.mode_or_width, request.height,
                      request.pixel_format, request.depth}),
              expected)
        << list;
  }
}

}  // namespace
