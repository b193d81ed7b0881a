// Whole runs of the stub, from its entry to the hand-off or back to the firmware.
#include "efistub/entry.h"

#include <libfdt.h>

#include <numeric>

#include "tests/host/fake_firmware.h"
#include "tests/support/image.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Start of the 32 MiB that the stub takes for the kernel. The kernel itself goes 0x5000 further
// up, to 0x40008000.
constexpr uint32_t window = 0x40003000;
const std::string final_failure = logged("ERROR: Failed to update FDT and exit boot services");

// A fake firmware to boot the stub on, with readers for what the kernel would find. Those that
// start from the tree need `handoff`, so they make sense only after boot() has returned
// EFI_SUCCESS.
struct stub_run : fake_firmware {
  // Success stands for the hand-off.
  EFI_STATUS boot() {
    try {
      const EFI_STATUS status = stub_entry(image_handle, table);
      // The real hand-off doesn't come back, and the fake one throws. A plain return therefore has
      // to carry an error, and has to happen while the firmware's boot services still exist.
      EXPECT_NE(status, EFI_SUCCESS);
      EXPECT_FALSE(exited);
      return status;
    } catch (const handed_off& registers) {
      handoff = registers;
      EXPECT_TRUE(exited);
      EXPECT_EQ(packed_size(), handoff.fdt_size);
      return EFI_SUCCESS;
    }
  }

  const void* tree() const { return pointer_at(handoff.fdt_addr); }

  std::optional<bytes> property(const char* path, const char* name) const {
    int length = 0;
    // A missing node ends as nullopt too, since fdt_getprop returns null for the negative offset
    // that fdt_path_offset then gives. A property that is there but empty gives empty bytes
    // instead.
    const void* value = fdt_getprop(tree(), fdt_path_offset(tree(), path), name, &length);
    return value != nullptr ? std::optional(bytes_at(address_of(value), length)) : std::nullopt;
  }

  // A property of "/chosen" that is `size` bytes long; 0 if it is absent.
  uint64_t chosen(const std::string& name, size_t size = 8) const {
    const bytes value = property("/chosen", ("kovra," + name).c_str()).value_or(bytes(size));
    EXPECT_EQ(value.size(), size) << name;
    // Tree values are big-endian, so the first byte ends up highest: 00 00 01 00 folds to 256.
    return std::accumulate(value.begin(), value.end(), uint64_t{0},
                           [](uint64_t sum, uint8_t byte) { return sum << 8 | byte; });
  }

  std::vector<uint64_t> virtual_addresses_for_the_kernel() const {
    EXPECT_EQ(chosen("uefi-mmap-size", 4), regions.size() * desc_size);
    EXPECT_EQ(chosen("uefi-mmap-desc-size", 4), desc_size);
    EXPECT_EQ(chosen("uefi-mmap-desc-ver", 4), 1);
    std::vector<uint64_t> addresses;
    for (size_t i = 0; i < regions.size(); ++i) {
      // The step is the firmware's descriptor size, not the size of the C structure, as a firmware
      // may use longer descriptors.
      addresses.push_back(
          pointer_at<EFI_MEMORY_DESCRIPTOR>(chosen("uefi-mmap-start") + i * desc_size)
              ->VirtualStart);
    }
    return addresses;
  }

  std::vector<uint64_t> virtual_addresses_for_the_firmware() const {
    std::vector<uint64_t> addresses;
    // value() throws if the firmware holds no virtual map, so call this only where one must have
    // been accepted.
    for (const EFI_MEMORY_DESCRIPTOR& region : virtual_map.value()) {
      addresses.push_back(region.VirtualStart);
    }
    return addresses;
  }

  // Counts what a run leaves allocated in the pool, apart from the blocks that a configuration
  // table points to.
  size_t pool_blocks_outside_tables() const {
    return std::ranges::count_if(pool, [&](const auto& block) {
      return std::ranges::none_of(tables, [&](const auto& t) { return t.second == block.first; });
    });
  }

  // After a failure only the tables stay, and the final map once the firmware has been offered it.
  void expect_everything_given_back() const {
    EXPECT_THAT(pages(), IsEmpty());
    // The exception among the tables: a failed run has to withdraw this one.
    EXPECT_FALSE(tables.contains(guid::screen_info));
    EXPECT_EQ(pool_blocks_outside_tables(), count("ExitBootServices") != 0 ? 1 : 0);
  }

  handed_off handoff = {};

 private:
  // The size of a valid tree that has no free space left in it.
  uint32_t packed_size() const {
    EXPECT_EQ(fdt_check_header(tree()), 0);
    // The strings are the last block of the tree that is handed over, so their end is its whole
    // size once no free space is left.
    return fdt_off_dt_strings(tree()) + fdt_size_dt_strings(tree());
  }
};

bytes c_string(const std::string& text) { return bytes_of(text) + bytes{0}; }

const bytes& small_tree() {
  static const bytes tree = device_tree(R"(model = "given";)");
  return tree;
}

TEST(Entry, BootsOnTheBarestFirmwareWithAnEmptyTree) {
  stub_run run;
  // Masks interrupts at the exit, as a firmware may. The check of the CPU record below sees by
  // this whether the exit state was read afterwards.
  run.on_call["ExitBootServices"] = [] { processor.cpsr |= 0xC0; };
  ASSERT_EQ(run.boot(), EFI_SUCCESS);
  EXPECT_EQ(run.console(), logged("Entering in SVC mode with MMU enabled") +
                               logged("Booting Kovra Kernel...") + logged("Generating empty DTB") +
                               logged("Exiting boot services..."));
  EXPECT_EQ(run.handoff.kernel_dest, 0x40008000);
  EXPECT_EQ(run.property("/", "#address-cells"), (bytes{0, 0, 0, 2}));
  EXPECT_EQ(run.property("/", "#size-cells"), (bytes{0, 0, 0, 2}));
  EXPECT_FALSE(run.property("/chosen", "bootargs"));
  EXPECT_FALSE(run.property("/chosen", "kovra,initrd-start"));
  EXPECT_EQ(run.chosen("uefi-system-table"), address_of(run.table));
  // Nothing else may stay allocated: the kernel's window, and 2 MiB for the new tree.
  EXPECT_EQ(run.pages(), (page_ranges{{window, 32 * MiB}, {run.handoff.fdt_addr, 2 * MiB}}));
  EXPECT_EQ(run.tables.size(), 2);
  EXPECT_EQ(run.table_contents(guid::memreserve), bytes(16));
  // The third word is the CPSR at exit. Its low byte 0xD3 is SVC mode, 0x13, with the 0xC0 that
  // was set during ExitBootServices.
  EXPECT_EQ(word_at(run.table_contents(guid::cpu_state), 8), 0x600001D3);
}

TEST(Entry, KeepsOfTheFirmwaresTreeAllButTheReservationsAndWhatItWrites) {
  const bytes tree = device_tree(R"(chosen { bootargs = "old"; other = "kept"; };)",
                                 "/memreserve/ 1 2; /memreserve/ 3 4; /memreserve/ 5 6;");
  // Without load options the tree's own bootargs stay; with some, they are replaced.
  for (const auto& [options, bootargs] :
       {std::pair(u"", "old"), std::pair(u"a newer", "a newer")}) {
    stub_run run;
    const uint32_t original = run.add_table(guid::device_tree, tree);
    run.set_load_options(options);
    ASSERT_EQ(run.boot(), EFI_SUCCESS);
    EXPECT_THAT(run.console(), HasSubstr(logged("Using DTB from configuration table")));
    EXPECT_EQ(run.property("/chosen", "bootargs"), c_string(bootargs));
    EXPECT_EQ(run.property("/chosen", "other"), c_string("kept"));
    EXPECT_EQ(fdt_num_mem_rsv(run.tree()), 0);
    // The stub has to edit a copy and leave the firmware's own tree as it was.
    EXPECT_EQ(bytes_at(original, tree.size()), tree);
  }
}

// A firmware tree whose header fails the check is passed over and an empty one takes its place,
// whereas a bad file named on the command line ends the boot.
TEST(Entry, IgnoresABadTreeOfTheFirmwares) {
  stub_run run;
  run.add_table(guid::device_tree, bytes(64, 0xFF));
  ASSERT_EQ(run.boot(), EFI_SUCCESS);
  EXPECT_THAT(
      run.console(),
      HasSubstr(logged("ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...") +
                logged("Generating empty DTB")));
}

TEST(Entry, FailsOnABadTreeFromAFile) {
  // Builds a valid tree that is almost full: the filler leaves 128 bytes, less what its own header
  // and name take. At 2 MiB it just fits the pages for the new tree, but nothing can be added to
  // it.
  const auto tree_of_size = [](uint32_t size) {
    bytes tree(size);
    void* value = nullptr;
    fdt_create_empty_tree(tree.data(), int(size));
    fdt_setprop_placeholder(tree.data(), 0, "filler", int(size) - 128, &value);
    return tree;
  };
  const bytes with_zeros = device_tree("zeros = <0 0 0 0 0 0>;");
  // Has one-byte data in its last property. Behind that byte come 3 bytes of padding, two
  // end-of-node tags and the end tag, 3 + 4 + 4 + 4 = 15 bytes, which is what the case below cuts
  // off the structure block.
  const bytes with_chosen = device_tree(
      "chosen { bootargs; kovra,uefi-system-table; kovra,uefi-mmap-start; kovra,uefi-mmap-size;"
      "kovra,uefi-mmap-desc-size; kovra,uefi-mmap-desc-ver = [01]; };");
  // The words changed are at byte offsets: 16 holds the offset of the reservations and 36 the size
  // of the structure block. 52 is the low half of the size in the first reservation, so a 1 there
  // turns the closing pair of zeros into an ordinary entry. An empty reason means that only the
  // general error is printed.
  const std::pair<bytes, std::string> cases[] = {
      {bytes_of("x"), logged("ERROR: Device Tree header not valid!")},
      {slice(small_tree(), 0, small_tree().size() - 1),
       logged("ERROR: Truncated device tree! foo!")},
      {with_tree_word(small_tree(), first_property_length, -12), ""},
      {with_tree_word(small_tree(), first_property_length, 0x7FFFFFF0), ""},
      {with_tree_word(small_tree(), 52, 1), ""},   // the reservations have no end
      {with_tree_word(with_zeros, 52, 1), ""},     // or a false one, in a property
      {with_tree_word(with_zeros, 16, 0x29), ""},  // they start at an odd offset
      // They have no end, and lie behind the structure block.
      {with_tree_word(small_tree(), 16, fdt_off_dt_strings(small_tree().data()) & ~7U), ""},
      // The structure block ends right behind the last property's one byte.
      {with_tree_word(with_chosen, 36, fdt_size_dt_struct(with_chosen.data()) - 15), ""},
      {tree_of_size(3 * MiB), ""},
      {tree_of_size(2 * MiB), ""},  // it fits, but "/chosen" then doesn't
  };
  for (const auto& [file, reason] : cases) {
    stub_run run;
    run.add_volume({{u"a", file}});
    run.set_load_options(u"dtb=a");
    EXPECT_EQ(run.boot(), EFI_LOAD_ERROR);
    EXPECT_THAT(run.console(),
                EndsWith(logged("Exiting boot services...") + reason +
                         logged("ERROR: Unable to construct new device tree.") + final_failure));
    run.expect_everything_given_back();
  }
}

// Unlike a file, the firmware's tree has no length to hold its header against.
TEST(Entry, FailsOnATreeOfTheFirmwaresWhoseSizesOverflow) {
  // These header words hold the sizes of the strings and of the structure block. Both blocks start
  // at 56, and 56 + 0x7FFFFFC4 is 0x7FFFFFFC, the claimed total. Each block alone thus stays
  // within the tree, and only sums with further sizes leave the range of a signed 32-bit number.
  for (const size_t size_field : {32, 36}) {
    bytes tree = with_tree_word(small_tree(), 4, 0x7FFFFFFC);
    tree = with_tree_word(tree, 12, 56);  // the strings lie over the structure block
    stub_run run;
    run.add_table(guid::device_tree, with_tree_word(tree, size_field, 0x7FFFFFC4));
    EXPECT_EQ(run.boot(), EFI_LOAD_ERROR);
    EXPECT_THAT(run.console(),
                EndsWith(logged("ERROR: Unable to construct new device tree.") + final_failure));
    run.expect_everything_given_back();
  }
}

TEST(Entry, TakesValidTreesOfOtherLayouts) {
  const uint32_t size = small_tree().size();
  // Reservation entries need 8-byte alignment. For a tree of 100 bytes the list would start at
  // 104, and the 20 zero bytes appended are 4 of padding and the 16-byte closing entry, 120 in
  // all.
  const uint32_t list = align_up(size, 8);
  const bytes longer = with_tree_word(small_tree() + bytes(list + 16 - size), 4, list + 16);
  const bytes cases[] = {
      with_tree_word(longer, 16, list),                               // the reservations come last
      with_tree_word(with_tree_word(small_tree(), 20, 16), 36, ~0U),  // version 16 has no such word
  };
  for (const bytes& tree : cases) {
    stub_run run;
    run.add_table(guid::device_tree, tree);
    ASSERT_EQ(run.boot(), EFI_SUCCESS);
    EXPECT_EQ(run.property("/", "model"), c_string("given"));
  }
}

TEST(Entry, TakesNoTreeFromAFileUnlessSecureBootIsKnownToBeOff) {
  // A single 1 means that secure boot is on. Two bytes are no valid value for the variable, and an
  // unknown state has to count like an enabled one.
  for (const bytes& secure_boot : {bytes{1}, bytes{0, 0}}) {
    stub_run run;
    run.variables[std::string("SecureBoot ") + guid::global_variable] = {secure_boot};
    run.add_volume({{u"a", small_tree()}});
    // The option is found even inside a longer word, so `xdtb=a` asks for the file as well.
    run.set_load_options(u"xdtb=a");
    ASSERT_EQ(run.boot(), EFI_SUCCESS);
    EXPECT_THAT(run.console(), HasSubstr(logged("ERROR: Ignoring DTB from command line.") +
                                         logged("Generating empty DTB")));
    // The refusal has to come before the volume is touched, not after the file was read.
    EXPECT_THAT(run.names_opened, IsEmpty());
  }
}

TEST(Entry, RefusesAForeignSystemTableInSilence) {
  // The lowest and the highest bit, so a comparison of just one half of the 64-bit signature would
  // be noticed.
  for (const int bit : {0, 63}) {
    stub_run run;
    run.table->Hdr.Signature ^= uint64_t{1} << bit;
    EXPECT_EQ(run.boot(), EFI_INVALID_PARAMETER);
    // Even the console is reached through the system table, so a table that isn't one can't be
    // used to report anything.
    EXPECT_THAT(run.calls, IsEmpty());
  }
}

TEST(Entry, RefusesACpuWithoutLpaeBeforeAnythingElse) {
  stub_run run;
  processor.id_mmfr0 = 0x00100103;
  EXPECT_EQ(run.boot(), EFI_UNSUPPORTED);
  EXPECT_THAT(run.console(),
              EndsWith(logged("ERROR: This LPAE kernel is not supported by your CPU")));
  // The CPU check has to come before the stub asks for its loaded image, the first thing it needs
  // for the command line.
  EXPECT_THAT(run.calls, Not(Contains("HandleProtocol")));
}

TEST(Entry, RefusesAKernelThatOverflowsItsWindow) {
  for (const uint64_t excess : {0ULL, 1ULL, 1ULL << 32}) {
    stub_run run;
    // With a display there is a screen_info table, which the failing runs then have to withdraw.
    run.add_display({{0, 800, 600}});
    // The kernel starts 0x5000 into its 32 MiB window, so an excess of 0 fills the window to the
    // last byte and 1 is already too much. An excess of 1 << 32 would look like an exact fit if
    // the size were cut to 32 bits.
    processor.kernel_memory_size = 32 * MiB - 0x5000 + excess;
    EXPECT_EQ(run.boot(), excess == 0 ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
    if (excess != 0) {
      EXPECT_THAT(run.console(), EndsWith(logged("Booting Kovra Kernel...") +
                                          logged("ERROR: Failed to relocate kernel")));
      run.expect_everything_given_back();
    }
  }
}

TEST(Entry, KeepsTheInitrdWithin512MiBOfTheKernelAndWithinTheAddressSpace) {
  // The kernel's base is rounded down to 4 MiB before 512 MiB are added: 0x40200000 becomes
  // 0x40000000, and the last byte allowed is 0x5FFFFFFF. From 0xE0000000 the sum is exactly 4 GiB,
  // and from there on the limit stays at 0xFFFFFFFF.
  const std::pair<uint32_t, uint64_t> cases[] = {{0x40200000, 0x5FFFFFFF},
                                                 {0xDFC00000, 0xFFBFFFFF},
                                                 {0xE0000000, 0xFFFFFFFF},
                                                 {0xF0000000, 0xFFFFFFFF}};
  for (const auto& [kernel_base, limit] : cases) {
    stub_run run;
    run.regions = {free_region(kernel_base, 34 * MiB)};
    run.add_initrd(bytes(5000, 7));
    ASSERT_EQ(run.boot(), EFI_SUCCESS);
    EXPECT_EQ(run.page_limits.at(0), limit);
    EXPECT_EQ(bytes_at(run.chosen("initrd-start"), 5000), run.initrd);
    // The end is exclusive, and is that of the data rather than of its last page.
    EXPECT_EQ(run.chosen("initrd-end"), run.chosen("initrd-start") + 5000);
  }
}

// A missing initrd isn't fatal: the stub reports it, leaves the properties out of the tree and
// hands off all the same.
TEST(Entry, SaysSoWhenThereIsNoRoomForTheInitrdAndBootsOn) {
  stub_run run;
  run.regions = {free_region(0, 34 * MiB)};  // the fake has no other pages below 512 MiB
  run.add_initrd(bytes(5000));
  ASSERT_EQ(run.boot(), EFI_SUCCESS);
  EXPECT_THAT(run.console(), HasSubstr(logged("ERROR: Failed to load initrd!")));
  EXPECT_FALSE(run.property("/chosen", "kovra,initrd-start"));
}

TEST(Exit, GivesTheRuntimeRegionsTheirVirtualAddresses) {
  // Addresses are given out from 0x20000000 in steps of 64 KiB, and each region keeps its offset
  // within such a step: 0x61013000 follows the first 2 MiB at 0x20200000 + 0x3000. Regions that
  // are aligned to 2 MiB and at least as large start on a 2 MiB boundary, hence 0x20400000 and
  // 0x20C00000. The fifth isn't so aligned and follows at the next 64 KiB, 0x20610000.
  const std::vector<uint64_t> laid_out = {0x20000000, 0x20203000, 0x20210000,
                                          0x20400000, 0x20610000, 0x20C00000};
  const std::vector<uint64_t> identity = {0x60000000, 0x61013000,  0x62000000,
                                          0x63000000, 0x164010000, 0x65000000};
  // Bit 0 of the attribute decides: when it is set the regions have to keep their distances, so
  // they stay at their physical addresses. ~1U sets all the others to show that they don't matter.
  const auto properties = [](uint32_t attribute) {
    return words_as_bytes({0x10000, 16, attribute, 1});
  };
  // 0x80 is the bit for SetVirtualAddressMap. Where it is missing, the stub must not make the
  // call, and the identity addresses stand.
  const auto supported = [](uint32_t services) { return words_as_bytes({0x00080001, services}); };
  const struct {
    const char16_t* options;
    const char* table_guid;
    bytes table;
    const std::vector<uint64_t>& addresses;
    bool map_is_set;
  } cases[] = {
      {u"", guid::properties, properties(~1U), laid_out, true},
      {u"", guid::properties, properties(1), identity, true},
      {u"", guid::runtime_properties, supported(0x80), laid_out, true},
      {u"", guid::runtime_properties, supported(~0x80U), identity, false},
      {u"efi=novamap", guid::runtime_properties, supported(0x80), identity, false},
  };
  for (const auto& firmware : cases) {
    // With 48 the descriptors are longer than the structure, so code that steps by sizeof would
    // read the wrong fields.
    for (const UINTN desc_size : {40, 48}) {
      stub_run run;
      run.desc_size = desc_size;
      run.regions = {
          runtime_region(identity[0], 2 * MiB),  runtime_region(identity[1], 0x3000),
          runtime_region(identity[2], 64 * KiB), runtime_region(identity[3], 2 * MiB + 4096),
          runtime_region(identity[4], 4 * MiB),  runtime_region(identity[5], 2 * MiB),
          free_region(0x40000000, 64 * MiB)};
      run.set_load_options(firmware.options);
      run.add_table(firmware.table_guid, firmware.table);
      ASSERT_EQ(run.boot(), EFI_SUCCESS);

      std::vector<uint64_t> whole_map = firmware.addresses;
      // The last region is free memory. It stays in the kernel's map with a virtual address of 0,
      // while the firmware gets the runtime regions only.
      whole_map.push_back(0);
      EXPECT_EQ(run.virtual_addresses_for_the_kernel(), whole_map);
      ASSERT_EQ(run.virtual_map.has_value(), firmware.map_is_set);
      if (firmware.map_is_set) {
        EXPECT_EQ(run.virtual_addresses_for_the_firmware(), firmware.addresses);
      }
    }
  }
}

TEST(Exit, TellsTheKernelWhenTheVirtualMapWasRefused) {
  stub_run run;
  run.fail("SetVirtualAddressMap", EFI_UNSUPPORTED);
  ASSERT_EQ(run.boot(), EFI_SUCCESS);
  // Zeros tell the kernel that no virtual addresses are in force. Those already filled in would be
  // wrong, as the firmware never switched to them.
  EXPECT_THAT(run.virtual_addresses_for_the_kernel(), ElementsAre(0, 0));
}

TEST(Exit, StartsAfreshAfterOneStaleKey) {
  stub_run run;
  // The map changes under the first ExitBootServices, which makes its key stale, and gains a
  // region that the second try has to lay out as well.
  run.map_changes = {[&] { run.regions.push_back(runtime_region(0x5F100000, 4096)); }};
  ASSERT_EQ(run.boot(), EFI_SUCCESS);
  // Only GetMemoryMap may come between the two tries, because the first one may already have shut
  // down part of the boot services.
  EXPECT_THAT(
      std::vector(run.calls.end() - 4, run.calls.end()),
      ElementsAre("ExitBootServices", "GetMemoryMap", "ExitBootServices", "SetVirtualAddressMap"));
  EXPECT_THAT(run.virtual_addresses_for_the_kernel(), ElementsAre(0, 0x20003000, 0x20010000));
  EXPECT_THAT(run.virtual_addresses_for_the_firmware(), ElementsAre(0x20003000, 0x20010000));
}

TEST(Exit, GivesUpWhenTheSecondTryFails) {
  // Each change strikes during the first ExitBootServices. The first spoils the second key too,
  // the second leaves more descriptors than the buffer holds, and the third leaves no size to
  // divide or step by.
  const std::pair<const char*, std::function<void(stub_run&)>> cases[] = {
      {"stale again", [](stub_run& run) { run.map_changes.emplace_back([] {}); }},
      {"outgrown", [](stub_run& run) { run.regions.resize(33); }},
      {"no descriptor size", [](stub_run& run) { run.desc_size = 0; }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    stub_run run;
    run.add_table(guid::device_tree, small_tree());  // freeing this would be a foreign release
    run.map_changes = {[&run, &apply = change] { apply(run); }};
    EXPECT_EQ(run.boot(), EFI_LOAD_ERROR);
    EXPECT_THAT(run.console(),
                EndsWith(logged("ERROR: Exit boot services failed.") + final_failure));
    run.expect_everything_given_back();
  }
}

// Any error but the one for a stale key is final, so the call must not be repeated.
TEST(Exit, TriesAgainOnlyForAStaleKey) {
  stub_run run;
  run.fail("ExitBootServices", device_error);
  EXPECT_EQ(run.boot(), EFI_LOAD_ERROR);
  EXPECT_EQ(run.count("ExitBootServices"), 1);
}

TEST(Exit, FailsWhenTheRuntimeRegionsOutgrowTheFirstBuffer) {
  // The buffer for the runtime regions is sized from the first read of the map, before these
  // regions appear. It has room for 32 here; one more has to end in an error.
  for (const size_t regions : {32, 33}) {
    stub_run run;
    run.on_call["AllocatePages"] = [&] {  // the tree's pages are taken between the two reads
      if (run.count("AllocatePages") == 2) {
        run.regions.assign(regions, runtime_region(0x60000000, 4096));
      }
    };
    EXPECT_EQ(run.boot(), regions == 32 ? EFI_SUCCESS : EFI_LOAD_ERROR);
    if (regions == 33) {
      run.expect_everything_given_back();
    }
  }
}

// Gives one boot a reason to use each service the fake offers, so that the sweep has as many calls
// as possible to fail.
void add_every_service(stub_run& run) {
  run.set_load_options(u"dtb=a dtb=b efi=disable_early_pci_dma video=efifb:list");
  run.regions.resize(30);  // so that each map is read twice
  run.add_volume({{u"a", small_tree()}, {u"b", bytes(5000)}});
  run.variables[std::string("SecureBoot ") + guid::global_variable] = {{0}};
  run.add_initrd(bytes(5000));
  run.add_display({{0, 800, 600}, {0, 1024, 768}}, true);
  run.waiting_key = ' ';
  run.add_rng();
  const uint32_t seed = run.add_table(guid::random_seed, words_as_bytes({4, 0x5EED}));
  // Enters the old seed as a pool block, so that the stub can free it once it has merged it into a
  // new one.
  run.pool[seed] = {9, 8};
  const uint32_t log = run.ram.place(bytes(32));
  run.add_tpm(1, log, log);
  run.add_pci_function(0, 0x0604, 0x0007);
  run.add_pci_function(1, 0x0200, 0x0007);
}

// The errors and warnings of a run, without their prefixes, and how it ended.
std::string outcome_of(const stub_run& run, EFI_STATUS status) {
  std::string outcome;
  const std::string console = run.console();
  // Cuts the console at each prefix. A message ends at its line break or at the next prefix,
  // whichever comes first; searching from start + 1 keeps a prefix from finding itself.
  for (size_t start = 0, end = 0; start != std::string::npos; start = end) {
    end = console.find("EFI stub: ", start + 1);
    const std::string message =
        console.substr(start, std::min(end, console.find('\n', start)) - start);
    for (const std::string prefix : {"EFI stub: ERROR: ", "EFI stub: WARNING: "}) {
      outcome += message.starts_with(prefix) ? message.substr(prefix.size()) + " | " : "";
    }
  }
  return outcome + (status == EFI_SUCCESS ? "boots" : format("%x", status));
}

TEST(Sweep, EachFailingCallEndsInABootOrACleanReturn) {
  size_t call_count = 0;
  {
    // A run without failures gives the number of calls to sweep over. It has to be free of errors
    // and warnings itself, or the outcomes below would be mixed with its own.
    stub_run run;
    add_every_service(run);
    ASSERT_EQ(outcome_of(run, run.boot()), "boots");
    call_count = run.calls.size();
  }

  std::set<std::string> outcomes;
  for (size_t failing = 0; failing < call_count; ++failing) {
    stub_run run;
    add_every_service(run);
    // Setups are identical, so up to the failing call this run repeats the first one, and the same
    // index means the same call.
    run.failing_calls[failing] = device_error;
    const EFI_STATUS status = run.boot();
    const std::string outcome = outcome_of(run, status);
    outcomes.insert(outcome);
    SCOPED_TRACE(
        format("call %zu, %s: %s", failing, run.calls.at(failing).c_str(), outcome.c_str()));
    if (status != EFI_SUCCESS) {
      run.expect_everything_given_back();
      continue;
    }

    uint64_t held = 0;
    for (const auto& [start, size] : run.pages()) {
      held += size;
    }
    // `model` exists only in the tree from the file, so it tells whether the files were loaded.
    // Both share one buffer: 5000 bytes and the small tree take two pages, as do the 5000 bytes of
    // the initrd.
    const uint32_t files = run.property("/", "model") ? 8 * KiB : 0;
    const uint32_t initrd = run.chosen("initrd-start") != 0 ? 8 * KiB : 0;
    EXPECT_EQ(held, 32 * MiB + 2 * MiB + files + initrd);
    // The command line and the two maps, and a reservation record even if it wasn't installed.
    EXPECT_EQ(run.pool_blocks_outside_tables(),
              outcome.starts_with("Failed to install mem") ? 4 : 3);
    EXPECT_TRUE(!run.tables.contains(guid::screen_info) ||
                run.table_contents(guid::screen_info).at(0x0F) == 0x70);
  }

  const std::string no_tree = " | Failed to load device tree! | 80000007";
  const std::string no_exit = " | Failed to update FDT and exit boot services | ";
  const std::string no_kernel =
      "Unable to allocate memory for uncompressed kernel. | Failed to relocate kernel | ";
  const std::string old_seed = " | Retaining bootloader-supplied seed only | boots";
  // Compared as a whole, so a new outcome fails the test just like one that no longer occurs. Of
  // the codes, 80000007 is the injected device error passed on, and 80000001 the load error that
  // the stub returns when the exit fails.
  const std::set<std::string> expected = {
      "boots",
      "allocate_pool() failed | 80000007",
      "install_configuration_table() failed | 80000007",
      "Failed to get loaded image protocol | 80000007",
      "getting command line via LOADED_IMAGE_PROTOCOL | 80000009",
      "Failed to parse options | 80000007",
      "Unable to read key, continuing in 10 seconds | boots",
      no_kernel + "80000007",
      no_kernel + "8000000e",
      "Unable to allocate memory for event log | boots",
      "Could not determine UEFI Secure Boot status. | Ignoring DTB from command line. | boots",
      "Failed to handle fs_proto" + no_tree,
      "Failed to open volume" + no_tree,
      "Failed to open file: a" + no_tree,
      "Failed to open file: b" + no_tree,
      "Failed to get file info" + no_tree,
      "Failed to allocate memory for files" + no_tree,
      "Failed to read file" + no_tree,
      "Failed to load initrd! | boots",
      "Failed to allocate memory for RNG seed." + old_seed,
      "Failed to obtain seed from EFI_RNG_PROTOCOL" + old_seed,
      "Failed to allocate memreserve entry! | boots",
      "Failed to install memreserve config table! | boots",
      "Unable to retrieve UEFI memory map." + no_exit + "80000007",
      "Unable to allocate memory for new device tree." + no_exit + "80000001",
      "Failed to locate PCI I/O handles' | boots",
      "Failed to allocate memory for 'pci_handle' | boots",
      "Failed to disable PCI busmastering | boots",
      "Exit boot services failed." + no_exit + "80000001",
  };
  EXPECT_THAT(outcomes, testing::ContainerEq(expected));
}

}  // namespace
