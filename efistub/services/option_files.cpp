#include "efistub/services/option_files.h"

#include <cstring>
#include <span>

#include "efistub/firmware/console.h"
#include "efistub/firmware/handles.h"
#include "efistub/firmware/load_options.h"
#include "efistub/firmware/pages.h"
#include "runtime/address.h"

namespace {

using utf16_text = std::span<const char16_t>;

void close_file(EFI_FILE_PROTOCOL* file) { ignore_status(file->Close(file)); }
using open_file = owned<EFI_FILE_PROTOCOL, close_file>;

struct address_limits {
  uint32_t soft;
  uint32_t hard;
};

utf16_text options_of(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image) {
  const auto* text = static_cast<const char16_t*>(loaded_image->LoadOptions);
  uint32_t size = loaded_image->LoadOptionsSize;
  adjust_load_options(&text, &size);
  return {text, text != nullptr ? size / sizeof(char16_t) : 0};
}

// Moves `text` behind the next `option` that has anything behind it.
bool skip_past_option(utf16_text& text, utf16_text option) {
  for (; text.size() > option.size(); text = text.subspan(1)) {
    if (memcmp(text.data(), option.data(), option.size_bytes()) == 0) {
      text = text.subspan(option.size());
      return true;
    }
  }
  return false;
}

bool is_separator(char16_t unit) { return unit == '/' || unit == '\\'; }

// Takes a path off `text`, and stores as much as fits as UEFI wants it from the root directory.
void take_file_name(utf16_text& text, std::span<char16_t> name) {
  while (!text.empty() && is_separator(text.front())) {
    text = text.subspan(1);
  }
  size_t length = 0;
  while (!text.empty() && length < name.size() - 1) {
    const char16_t unit = text.front();
    text = text.subspan(1);
    if (unit == 0 || unit == ' ' || unit == '\n') {
      break;
    }
    name[length++] = is_separator(unit) ? u'\\' : unit;
  }
  name[length] = 0;
}

EFI_STATUS open_root_directory(EFI_HANDLE device, open_file& root) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* volume = nullptr;
  RETURN_IF_FAILED(
      log_if_failed(handle_protocol(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &volume),
                    LOG_ERROR "ERROR: Failed to handle fs_proto\n"));
  EFI_FILE_PROTOCOL* directory = nullptr;
  RETURN_IF_FAILED(log_if_failed(volume->OpenVolume(volume, &directory),
                                 LOG_ERROR "ERROR: Failed to open volume\n"));
  root.adopt(directory);
  return EFI_SUCCESS;
}

EFI_STATUS allocate_within(address_limits limits, uint32_t size, uint32_t* address) {
  if (limits.soft < limits.hard) {
    const EFI_STATUS status = allocate_pages_below(size, address, limits.soft);
    if (status != EFI_OUT_OF_RESOURCES) {
      return status;
    }
  }
  return allocate_pages_below(size, address, limits.hard);
}

// Makes the block `extra` bytes longer. It moves when its pages can't hold that.
EFI_STATUS grow(owned_pages& block, uint64_t extra, address_limits limits) {
  if (extra > largest_allocation - block.size) {
    return EFI_OUT_OF_RESOURCES;
  }
  const uint32_t new_size = block.size + static_cast<uint32_t>(extra);
  if (new_size > align_up(block.size, EFI_PAGE_SIZE)) {
    uint32_t new_address = 0;
    RETURN_IF_FAILED(allocate_within(limits, new_size, &new_address));
    if (block.size != 0) {
      memcpy(pointer_at(new_address), pointer_at(block.address), block.size);
      free_pages_by_size(block.size, block.address);
    }
    block.address = new_address;
  }
  block.size = new_size;
  return EFI_SUCCESS;
}

EFI_STATUS read_exactly(EFI_FILE_PROTOCOL* file, uint32_t destination, uint32_t remaining) {
  while (remaining != 0) {
    UINTN count = remaining;
    RETURN_IF_FAILED(file->Read(file, &count, pointer_at(destination)));
    if (count == 0 || count > remaining) {
      return EFI_LOAD_ERROR;  // the file is not as long as its information says
    }
    destination += count;
    remaining -= count;
  }
  return EFI_SUCCESS;
}

// Appends the file that info.FileName names to the block. `info` is overwritten.
EFI_STATUS append_file(EFI_FILE_PROTOCOL* root, EFI_FILE_INFO& info, owned_pages& block,
                       address_limits limits) {
  EFI_FILE_PROTOCOL* file = nullptr;
  const EFI_STATUS status = root->Open(root, &file, info.FileName.data(), EFI_FILE_MODE_READ, 0);
  if (status != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Failed to open file: %ls\n", info.FileName.data());
    return status;
  }
  const open_file opened(file);

  UINTN info_size = sizeof(info);
  RETURN_IF_FAILED(log_if_failed(file->GetInfo(file, &EFI_FILE_INFO_ID, &info_size, &info),
                                 LOG_ERROR "ERROR: Failed to get file info\n"));
  const uint32_t offset = block.size;
  RETURN_IF_FAILED(log_if_failed(grow(block, info.FileSize, limits),
                                 LOG_ERROR "ERROR: Failed to allocate memory for files\n"));
  return log_if_failed(read_exactly(file, block.address + offset, block.size - offset),
                       LOG_ERROR "ERROR: Failed to read file\n");
}

}  // namespace

EFI_STATUS load_option_files(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image, const char16_t* option,
                             int32_t option_bytes, uint32_t soft_limit, uint32_t hard_limit,
                             uint32_t* address, uint32_t* size) {
  if (address == nullptr || size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const utf16_text wanted(option, static_cast<uint32_t>(option_bytes) / sizeof(char16_t));
  owned_pages block;
  open_file root;
  for (utf16_text text = options_of(loaded_image); skip_past_option(text, wanted);) {
    EFI_FILE_INFO info;
    take_file_name(text, info.FileName);
    if (root.get() == nullptr) {
      RETURN_IF_FAILED(open_root_directory(loaded_image->DeviceHandle, root));
    }
    RETURN_IF_FAILED(append_file(root.get(), info, block, {soft_limit, hard_limit}));
  }
  *address = block.address;
  *size = block.size;
  block.release();
  return EFI_SUCCESS;
}
