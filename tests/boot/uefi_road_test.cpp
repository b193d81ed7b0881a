// The real image, started by real firmware.
#include <gmock/gmock.h>

#include "tests/boot/uefi_machine.h"
#include "tests/support/direct_machine.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// UEFI's memory type for data that a loaded application allocates.
constexpr uint32_t loader_data = 2;

// Runs each test once per firmware, on a machine of its own. The members are initialised in the
// order of declaration, so hyp has to stay ahead of first_line, which uses it.
class EveryFirmware : public testing::TestWithParam<std::string> {
 protected:
  const bool hyp = GetParam() == "u-boot-hyp";
  const std::string first_line =
      format("EFI stub: Entering in %s mode with MMU enabled\n", hyp ? "HYP" : "SVC");
  uefi_machine machine{GetParam()};

  // The address at which the firmware now takes its own runtime services to lie.
  uint32_t runtime_services() const {
    // Word 14 of a 32-bit system table is the pointer to the runtime services. The firmware
    // rewrites it when it is given a virtual address map.
    return machine.ram.word(machine.chosen("uefi-system-table") + 4 * 14);
  }
};

TEST_P(EveryFirmware, HandsOverTheKernelTheCommandLineAndTheTables) {
  // The odd byte makes the size no multiple of a word, so a copy that rounds down would lose the
  // end of the kernel.
  const bytes kernel = demo_kernel(MiB + 1);
  machine.put_on_disk("kovra.efi", wrap_kernel(kernel).contents);
  // Quotes, a dollar and a semicolon test the quoting on the way in. The other characters take
  // two, three and four bytes in UTF-8, and the last one needs a surrogate pair in the UTF-16 of
  // the load options.
  const std::string cmdline = "name=\"two words\" caf\u00E9 \u20AC \U0001F600 $x;";
  const std::string console = machine.boot({"--append", cmdline});

  EXPECT_THAT(console, StartsWith(first_line + "EFI stub: Booting Kovra Kernel...\n"
                                               "EFI stub: Using DTB from configuration table\n"
                                               "EFI stub: Exiting boot services...\n"));
  // EDK2 leaves interrupts masked, as does the way into Hyp mode. U-Boot never opens them.
  EXPECT_THAT(console, HasSubstr(handoff_report(
                           0x40008000, 0xFFFFFFFF, machine.tree_address,
                           format("%s mode, IRQ masked, FIQ masked", hyp ? "Hyp" : "SVC"))));
  EXPECT_TRUE(machine.ram.holds(machine.kernel_address, kernel));
  // fdtget ends its output with a line feed of its own.
  EXPECT_EQ(machine.fdtget({"-ts", "/chosen", "bootargs"}), cmdline + "\n");

  EXPECT_EQ(machine.ram.read(machine.chosen("uefi-system-table"), 8), bytes_of("IBI SYST"));
  EXPECT_EQ(machine.chosen("uefi-mmap-desc-ver"), 1);
  // type_of_memory() wants a single region around the whole range, so this shows that the 32 MiB
  // window from 0x40003000 was allocated in full, not just the part that the kernel fills.
  EXPECT_EQ(machine.type_of_memory(0x40003000, 32 * MiB), loader_data);
  EXPECT_EQ(machine.type_of_memory(machine.tree_address, 2 * MiB), loader_data);

  const uint32_t cpu_state = machine.table(guid::cpu_state).value();
  // The record holds two pairs of words, one from the entry to the stub and one from its exit. The
  // first word of a pair has the processor mode in its low five bits: 0x1A is Hyp and 0x13 is SVC.
  for (const uint32_t entry_or_exit : {cpu_state, cpu_state + 8}) {
    EXPECT_EQ(machine.ram.word(entry_or_exit) & 0x1F, hyp ? 0x1A : 0x13);
    EXPECT_EQ(machine.ram.word(entry_or_exit + 4) & 0x5, 0x5);  // MMU and data cache on
  }
  EXPECT_EQ(machine.ram.read(machine.table(guid::memreserve).value(), 16), bytes(16));
  // This machine has no display, random number generator or TPM, so their tables must be missing.
  // Later tests add the devices and expect the tables.
  for (const char* absent : {guid::screen_info, guid::random_seed, guid::tpm_event_log}) {
    EXPECT_FALSE(machine.table(absent)) << absent;
  }

  // Runtime regions are laid out upwards from 0x20000000 in the order of the map, without overlap
  // and with gaps below 2 MiB. Each keeps its offset within 64 KiB: one at physical 0x5FE31000 may
  // go to 0x20001000, as both leave 0x1000.
  uint64_t next_free = 0x20000000;
  for (const memory_region& region : machine.memory_map()) {
    if (region.is_runtime) {
      EXPECT_GE(region.virtual_start, next_free);
      EXPECT_LT(region.virtual_start, next_free + 2 * MiB);
      EXPECT_EQ(region.virtual_start % (64 * KiB), region.start % (64 * KiB));
      next_free = region.virtual_start + region.size;
    }
  }
  EXPECT_GE(runtime_services(), 0x20000000);
  EXPECT_LT(runtime_services(), next_free);
}

TEST_P(EveryFirmware, ObeysQuietAndNovamap) {
  // The kernel's first line must follow the stub's first line directly, which shows that quiet
  // silenced the messages in between.
  EXPECT_THAT(machine.boot({"--append", "quiet efi=novamap"}),
              StartsWith(first_line + "Kovra demo kernel"));
  int runtime_regions = 0;
  for (const memory_region& region : machine.memory_map()) {
    if (region.is_runtime) {
      EXPECT_EQ(region.virtual_start, region.start);
      ++runtime_regions;
    }
  }
  // Without a runtime region the loop above would check nothing and still pass.
  EXPECT_GT(runtime_regions, 0);
  // The pointer can be used as a physical address here only because novamap left the runtime
  // services where they were.
  EXPECT_EQ(machine.ram.read(runtime_services(), 8), bytes_of("RUNTSERV"));
}

TEST_P(EveryFirmware, TakesTheTreeFromAFileWithoutItsReservations) {
  // The reservation is put into the file on purpose, so that its absence from the final tree means
  // something.
  machine.put_on_disk("trees/board.dtb",
                      device_tree(R"(model = "from a file";)", "/memreserve/ 0x50000000 0x1000;"));
  EXPECT_THAT(machine.boot({"--append", "dtb=/trees/board.dtb"}),
              HasSubstr("EFI stub: Using DTB from command line\n"));
  const std::string tree = output_of({"dtc", "-q", "-I", "dtb", machine.tree_file});
  EXPECT_THAT(tree, HasSubstr("model = \"from a file\""));
  EXPECT_THAT(tree, Not(HasSubstr("memreserve")));
}

TEST_P(EveryFirmware, ReturnsToTheFirmwareWhenTheTreeFileIsMissing) {
  // boot() would throw here, since the demo kernel never gets to power off.
  const outcome result = run(machine.start_command({"--append", "dtb=missing.dtb"}));
  EXPECT_NE(result.status, 0);
  EXPECT_THAT(result.output, HasSubstr("EFI stub: ERROR: Failed to open file: missing.dtb\n"
                                       "EFI stub: ERROR: Failed to load device tree!\n"));
  EXPECT_THAT(result.output, HasSubstr("The image returned to the firmware"));
}

TEST_P(EveryFirmware, PassesOnASeedAndTheWholeEventLog) {
  machine.boot({"--tpm"}, {"-device", "virtio-rng-pci"});

  const uint32_t seed = machine.table(guid::random_seed).value();
  constexpr uint32_t acpi_reclaim_memory = 9;
  // 36 bytes are the size word and the 32 bytes of seed behind it.
  EXPECT_EQ(machine.type_of_memory(seed, 36), acpi_reclaim_memory);
  EXPECT_EQ(machine.ram.word(seed), 32);
  const bytes seed_bytes = machine.ram.read(seed + 4, 32);
  // 32 random bytes nearly always hold far more than 16 different values, while a zeroed or
  // repeating buffer does not.
  EXPECT_GT(std::set(seed_bytes.begin(), seed_bytes.end()).size(), 16);

  const uint32_t record = machine.table(guid::tpm_event_log).value();
  const uint32_t log_size = machine.ram.word(record);
  // The byte at 8 gives the format of the log, and the log itself starts at 9, unaligned.
  EXPECT_EQ(machine.ram.read(record + 8, 1), bytes{2});
  const auto parse = [&](uint32_t size) {
    return run({"tpm2_eventlog", scratch_file("log", machine.ram.read(record + 9, size))});
  };
  const outcome whole = parse(log_size);
  EXPECT_EQ(whole.status, 0);
  // The size of the demo image in the log shows that the firmware's measurement of this very file
  // was passed on.
  EXPECT_THAT(whole.output,
              HasSubstr(format("ImageLengthInMemory: %zu\n", demo_image().contents.size())));
  // The parser must fail with one byte less and with one byte more, so the recorded size is exact
  // and not merely close.
  EXPECT_NE(parse(log_size - 1).status, 0);
  EXPECT_NE(parse(log_size + 1).status, 0);
}

INSTANTIATE_TEST_SUITE_P(UefiRoad, EveryFirmware, testing::Values("edk2", "u-boot", "u-boot-hyp"),
                         name_of_parameter);

TEST(UefiRoad, BootsAsTheFileThatQemuHandsToTheFirmware) {
  uefi_machine machine("edk2");
  // Here the launcher is the image itself, and the command line goes through QEMU's own -append.
  // The two addresses lie 0x5000 apart, the distance that the next test subtracts from the window.
  EXPECT_THAT(machine.boot({"--launcher", demo_image().file}, {"-append", "efi=debug"}),
              HasSubstr("EFI stub: DEBUG: image addr == 0x40008000, reserve_addr == 0x40003000\n"));
}

TEST(UefiRoad, RefusesAKernelBeyondItsWindowAsTheBuildWarned) {
  const fs::path kernel = scratch_file("kernel", demo_kernel(64 * KiB));
  // The window ends at 0x40003000 + 32 MiB = 0x42003000. A kernel of 64 KiB at 0x40008000 with a
  // bss of 0x1FEB000 ends exactly there and boots. One byte more must bring the warning from the
  // build and the refusal at boot.
  for (const uint32_t excess : {0, 1}) {
    const fs::path file = scratch_path("image");
    const std::string report =
        output_of({source_path("scripts/build-image"), kernel, "-o", file, "--bss-size",
                   std::to_string(32 * MiB - 0x5000 - 64 * KiB + excess)});
    EXPECT_EQ(report.find("boots on the direct road only") != std::string::npos, excess == 1);

    uefi_machine machine("edk2");
    machine.put_on_disk("kovra.efi", read_file(file));
    // Status 0x80000009 is EFI_OUT_OF_RESOURCES: the high bit marks an error on a 32-bit machine.
    EXPECT_THAT(run(machine.start_command({})).output,
                HasSubstr(excess == 0 ? "Powering off.\n"
                                      : "EFI stub: ERROR: Failed to relocate kernel\n"
                                        "The image returned to the firmware: status 0x80000009\n"));
  }
}

TEST(UefiRoad, LoadsTheInitrdUnlessToldNotTo) {
  const bytes initrd = sample_data(5 * MiB + 3);
  const command offer = {"-initrd", scratch_file("initrd", initrd)};
  uefi_machine machine("edk2");
  EXPECT_THAT(machine.boot({}, offer),
              HasSubstr("EFI stub: Loaded initrd from KOVRA_EFI_INITRD_MEDIA_GUID device path\n"));
  const uint64_t start = machine.chosen("initrd-start");
  // The end is exclusive, and the size is no multiple of a page, so a rounded end would show.
  EXPECT_EQ(machine.chosen("initrd-end"), start + initrd.size());
  EXPECT_TRUE(machine.ram.holds(start, initrd));
  EXPECT_EQ(machine.type_of_memory(start, initrd.size()), loader_data);

  // The same initrd is offered again, so only the option can account for its absence. The query
  // below reads the tree of this second boot.
  EXPECT_THAT(machine.boot({"--append", "noinitrd"}, offer), Not(HasSubstr("Loaded initrd")));
  EXPECT_THAT(machine.fdtget({"-p", "/chosen"}), Not(HasSubstr("initrd")));
}

TEST(UefiRoad, StopsBusMasteringOnABridgeOnlyWhenAsked) {
  for (const bool asked : {false, true}) {
    const fs::path log = scratch_path("pci.log");
    uefi_machine machine("edk2");
    machine.boot({"--append", asked ? "efi=disable_early_pci_dma" : ""},
                 {"-device", "pci-bridge,id=bridge,chassis_nr=1,addr=1", "-device",
                  "virtio-rng-pci,bus=bridge,addr=1", "-trace", "pci_cfg_write", "-D", log});
    const std::string writes = read_text(log);
    const auto is_bus_master = [&](const std::string& device) {
      const std::string command_write = device + " @0x4 <- ";
      // The firmware may write the command register, at offset 4, several times, and the last
      // write tells the state at the end. Bit 2, the value 4, is bus mastering. If the device was
      // never written to, substr throws.
      const size_t last = writes.rfind(command_write);
      return (hex_behind(writes.substr(last), command_write) & 4) != 0;
    };
    EXPECT_EQ(is_bus_master("pci-bridge 00:01.0"), !asked);
    EXPECT_EQ(is_bus_master("virtio-rng-pci 01:01.0"), !asked);  // its driver has stopped
  }
}

TEST(UefiRoad, SetsTheRequestedGraphicsModeAndDescribesIt) {
  // The empty option shows the mode that the firmware set itself, against which the two requests
  // stand out.
  const std::tuple<std::string, uint32_t, uint32_t> cases[] = {
      {"", 800, 600}, {"video=efifb:640x480-bgr", 640, 480}, {"video=efifb:auto", 1024, 768}};
  for (const auto& [option, width, height] : cases) {
    uefi_machine machine("edk2");
    machine.boot({"--append", option}, {"-device", "ramfb"});
    const uint32_t address = machine.table(guid::screen_info).value();
    const bytes record = machine.ram.read(address, 64);
    constexpr uint32_t runtime_services_data = 6;
    constexpr uint32_t free_memory = 7;
    EXPECT_EQ(machine.type_of_memory(address, 64), runtime_services_data);
    EXPECT_EQ(record[0x0F], 0x70);
    // Width and height are neighbouring 16-bit fields, read here as one word: 640x480 gives
    // 0x01E00280.
    EXPECT_EQ(word_at(record, 0x12), height << 16 | width);
    EXPECT_EQ(word_at(record, 0x1C), 4 * width * height);
    // Pairs of size and position in bits for red, green, blue and the unused byte: red is 8 bits
    // from bit 16, blue 8 bits from bit 0.
    EXPECT_EQ(slice(record, 0x26, 8), (bytes{8, 16, 8, 8, 8, 0, 8, 24}));
    // A kernel takes free memory for its own use, so the frame buffer must not be listed as such.
    // Lying outside the map, which gives 0, is fine too.
    EXPECT_NE(machine.type_of_memory(word_at(record, 0x18), 4 * width * height), free_memory);
  }
}

TEST(UefiRoad, ListsTheGraphicsModesAndGoesOnAtAKey) {
  const uefi_machine machine("edk2");
  process qemu(machine.start_command({"--append", "video=efifb:list"}, {"-device", "ramfb"}));
  EXPECT_THAT(qemu.read_through("Press any key to continue (or wait 10 seconds)\n"),
              HasSubstr("Available graphics modes are 0-2\n"
                        "  * = current mode\n"
                        "  - = unusable mode\n"
                        "Mode   0   : Resolution 640x480-bgr\n"
                        "Mode   1 * : Resolution 800x600-bgr\n"
                        "Mode   2   : Resolution 1024x768-bgr\n"));
  const auto prompted = std::chrono::steady_clock::now();
  qemu.send("x");
  EXPECT_THAT(qemu.read_through("Exiting boot services"), Not(HasSubstr("ERROR")));
  // The prompt goes on by itself after 10 seconds, so only a time well below that shows that the
  // key was taken.
  EXPECT_LT(std::chrono::steady_clock::now() - prompted, std::chrono::seconds(8));
  EXPECT_EQ(qemu.finish(), 0);
}

TEST(UefiRoad, BootsSignedUnderSecureBootAndIgnoresTreeFiles) {
  const fs::path key = scratch_path("key.pem");
  const fs::path certificate = scratch_path("certificate.pem");
  const fs::path list = scratch_path("list.esl");
  // One self-signed certificate serves as the platform key and as the entry in db, so its key can
  // sign both the updates and the images.
  output_of({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=throwaway/",
             "-keyout", key, "-out", certificate});
  output_of({"cert-to-efi-sig-list", certificate, list});
  const auto signed_copy = [&](const fs::path& file) {
    fs::path copy = scratch_path("signed.efi");
    output_of({"sbsign", "--key", key, "--cert", certificate, "--output", copy, file});
    return copy;
  };

  uefi_machine machine("edk2");
  for (const char* variable : {"db", "PK"}) {
    const fs::path update = scratch_path("update");
    // The signature covers the name of the variable, so the same list has to be signed once for
    // each.
    output_of({"sign-efi-sig-list", "-k", key, "-c", certificate, variable, list, update});
    machine.put_on_disk(variable, read_file(update));
  }
  // The enrolling application takes the place of the kernel for one run. The variables it sets are
  // non-volatile, and the boots below must use this same machine to find them.
  machine.put_on_disk("kovra.efi", read_file(arm_build_path("enroll_keys.efi")));
  output_of(machine.start_command({"--append", "db=db PK=PK"}));

  machine.put_on_disk("board.dtb", device_tree(R"(model = "from a file";)"));
  // The launcher has to be signed as well, since the firmware now checks it before it can start
  // anything.
  const command options = {"--launcher", signed_copy(arm_build_path("launcher.efi")), "--append",
                           "dtb=board.dtb"};
  // The unsigned image goes first: its refusal shows that secure boot is really in force before
  // the signed one is tried.
  machine.put_on_disk("kovra.efi", demo_image().contents);
  EXPECT_THAT(run(machine.start_command(options)).output,
              HasSubstr("The firmware did not load the image"));

  machine.put_on_disk("kovra.efi", read_file(signed_copy(demo_image().file)));
  EXPECT_THAT(machine.boot(options), HasSubstr("EFI stub: UEFI Secure Boot is enabled.\n"
                                               "EFI stub: ERROR: Ignoring DTB from command line.\n"
                                               "EFI stub: Using DTB from configuration table\n"));
  // The messages alone would not prove it, so the tree that the kernel received is checked for the
  // file's model.
  EXPECT_NE(machine.fdtget({"/", "model"}), "from a file\n");
}

}  // namespace
