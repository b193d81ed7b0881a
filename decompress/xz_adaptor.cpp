#include "decompress/xz_adaptor.h"

#include <xz.h>

namespace {

xz_ret decode(xz_buf buffers) {
  xz_crc32_init();
  // In single-call mode the output is the dictionary, so no limit is needed for one.
  xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
  if (decoder == nullptr) {
    return XZ_MEM_ERROR;
  }
  const xz_ret result = xz_dec_run(decoder, &buffers);
  xz_dec_end(decoder);
  return result;
}

const char* describe_failure(xz_ret result) {
  switch (result) {
    case XZ_MEM_ERROR:
      return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR:
      return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
      return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    case XZ_BUF_ERROR:
      return "XZ-compressed data is corrupt";
    default:
      return "Bug in the XZ decompressor";
  }
}

}  // namespace

int run_xz_decoder(const uint8_t* input, uint32_t input_size, uint8_t* output, uint32_t output_size,
                   error_callback on_error) {
  const xz_ret result = decode({.in = input,
                                .in_pos = 0,
                                .in_size = input_size,
                                .out = output,
                                .out_pos = 0,
                                .out_size = output_size});
  if (result != XZ_STREAM_END) {
    on_error(describe_failure(result));
    return -1;
  }
  return 0;
}
