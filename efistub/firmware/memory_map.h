// Reading and walking the firmware's memory map.
#pragma once

#include "efistub/firmware/system_table.h"

// Where get_memory_map puts its results.
struct memory_map_request {
  EFI_MEMORY_DESCRIPTOR** map;
  UINTN* map_size;
  UINTN* desc_size;
  uint32_t* desc_ver;  // may be null
  UINTN* key;          // may be null
  UINTN* buff_size;
};

// Reads the map into a pool buffer, which becomes the caller's. The buffer has room for at least
// eight more descriptors, so the map can be read again when allocating is no longer possible.
EFI_STATUS get_memory_map(const memory_map_request* request);

// A map's descriptors. They lie as far apart as the firmware says, which may be more than the
// size of the structure.
class memory_map {
 public:
  struct iterator {
    uint8_t* position;
    UINTN desc_size;

    EFI_MEMORY_DESCRIPTOR& operator*() const {
      return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(position);
    }
    void operator++() { position += desc_size; }
    bool operator!=(const iterator& other) const { return position != other.position; }
  };

  memory_map(EFI_MEMORY_DESCRIPTOR* map, UINTN map_size, UINTN desc_size)
      : first_{reinterpret_cast<uint8_t*>(map), desc_size}, count_(map_size / desc_size) {}

  explicit memory_map(const memory_map_request& request)
      : memory_map(*request.map, *request.map_size, *request.desc_size) {}

  iterator begin() const { return first_; }
  iterator end() const { return {first_.position + count_ * first_.desc_size, first_.desc_size}; }

 private:
  iterator first_;
  UINTN count_;
};

inline uint64_t size_of_region(const EFI_MEMORY_DESCRIPTOR& region) {
  return region.NumberOfPages * EFI_PAGE_SIZE;
}

inline bool is_runtime_region(const EFI_MEMORY_DESCRIPTOR& region) {
  return (region.Attribute & EFI_MEMORY_RUNTIME) != 0;
}
