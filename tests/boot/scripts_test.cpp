// The commands that users type.
#include <gmock/gmock.h>

#include "tests/support/direct_machine.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

// A command of one word, to which the tests append arguments with +.
command script(const std::string& name) { return {source_path("scripts/" + name)}; }

TEST(Scripts, HaveHelp) {
  for (const char* name : {"bench", "build-image", "lint", "run", "test"}) {
    EXPECT_THAT(output_of(script(name) + command{"--help"}),
                StartsWith(format("usage: scripts/%s", name)));
  }
}

TEST(BuildImage, RefusesBadInputInOneLineAndLeavesTheImageAlone) {
  const fs::path kernel = scratch_file("kernel", {1, 2, 3});
  const bytes old_contents = bytes_of("the previous image");
  const fs::path old_image = scratch_file("image", old_contents);
  // Sizes are chosen at the edges: 4294967296 is 2^32, and 0x10000000000000001 would wrap to 1 in
  // 64 bits. With the 3-byte kernel, 0x8000 + 3 + 0xFFFF7FFE is 0x100000001, just over 4 GiB.
  const std::pair<command, const char*> cases[] = {
      {{scratch_path("missing")}, "does not exist"},
      {{kernel.parent_path()}, "is not a readable file"},
      {{scratch_file("empty", {})}, "is empty"},
      {{old_image}, "would overwrite the kernel"},
      {{}, "name exactly one kernel"},
      {{kernel, "--bss-size", "12k"}, "is not a decimal or 0x hexadecimal number"},
      {{kernel, "--bss-size", "-1"}, "is not a"},
      {{kernel, "--bss-size", "0x"}, "is not a"},
      {{kernel, "--bss-size", ""}, "is not a"},
      {{kernel, "--bss-size", "4294967296"}, "is not a"},
      {{kernel, "--bss-size", "0x10000000000000001"}, "is not a"},
      {{kernel, "--bss-size"}, "needs a value"},
      {{kernel, "--bss-size", "0xFFFF7FFE"}, "does not fit in 4 GiB"},
      {{kernel, "-o", scratch_path("missing") / ""}, "names a folder"},
  };
  for (const auto& [arguments, message] : cases) {
    // The case's arguments come last, so the one with its own -o relies on the later option
    // winning. The old image is the output in the other cases, which lets the fourth name it as
    // the kernel too.
    const outcome result = run(script("build-image") + command{"-o", old_image} + arguments);
    EXPECT_NE(result.status, 0);
    // MatchesRegex has to match the whole output, so a second line or a stray warning fails the
    // case.
    EXPECT_THAT(result.output, MatchesRegex(format("build-image: [^\n]*%s[^\n]*\n", message)));
    EXPECT_EQ(read_file(old_image), old_contents);
  }
}

TEST(BuildImage, GivesTheSameBytesFromAnotherCheckout) {
  const fs::path first_place = scratch_path("checkout");
  fs::create_directories(first_place / "build");
  for (const fs::directory_entry& listed : fs::directory_iterator(source_path(""))) {
    const fs::path& entry = listed.path();
    // The build folder is left out so that the copy configures from nothing.
    if (entry.filename() != "build" && entry.filename() != ".git") {
      fs::copy(entry, first_place / entry.filename(), fs::copy_options::recursive);
    }
  }
  // The copy is pointed at the sources that this build uses, so that it fetches nothing.
  output_of({"cmake", "-S", first_place, "--preset", "arm",
             format("-DKOVRA_LIBFDT_DIR=%s", KOVRA_LIBFDT_DIR),
             format("-DKOVRA_XZ_DIR=%s", KOVRA_XZ_DIR)});
  const fs::path checkout = scratch_path("a checkout");
  // Moving the folder after it was configured leaves its build files naming a path that is gone,
  // and the new name has a space in it. The script has to cope with both.
  fs::rename(first_place, checkout);

  const fs::path kernel = scratch_file("a kernel", sample_data(50'001));
  const fs::path here = scratch_path("image");
  const fs::path there = scratch_path("an image");
  EXPECT_THAT(output_of(script("build-image") + command{kernel, "--bss-size", "0xa", "-o", here}),
              ContainsRegex("kernel +50001 bytes\nits bss +10 bytes\nXZ stream +[0-9]+ bytes\n"));
  // The same build with its surroundings changed: relative names, another working folder, a
  // relative TMPDIR and an XZ_OPT that would split the stream into blocks if xz obeyed it. "010"
  // must be read as decimal 10, like 0xa above, and not as octal 8. The output is read back
  // through its full path, so it relies on the kernel and the image sharing a folder.
  output_of({"env", "--chdir", kernel.parent_path(), "XZ_OPT=--block-size=4096", "TMPDIR=.",
             checkout / "scripts/build-image", kernel.filename(), "--bss-size", "010", "-o",
             there.filename()});
  EXPECT_TRUE(read_file(here) == read_file(there));

  // A mistyped folder is not dropped either.
  fs::remove_all(checkout / "build/arm");
  // With build/arm removed, no earlier setting can stand in for the mistyped one. The status of
  // this step is not looked at, as the message is expected from build-image below.
  run({"cmake", "-S", checkout, "--preset", "arm",
       format("-DKOVRA_LIBFDT_DIR=%s", KOVRA_LIBFDT_DIR), "-DKOVRA_XZ_DIR=/mistyped"});
  const outcome mistyped = run({checkout / "scripts/build-image", kernel, "-o", there});
  EXPECT_NE(mistyped.status, 0);
  EXPECT_THAT(mistyped.output, HasSubstr("KOVRA_XZ_DIR names '/mistyped'"));
  // Had the wrong folder been dropped in favour of a download, the sources would lie here.
  EXPECT_FALSE(fs::exists(checkout / "build/sources"));
}

TEST(FetchSources, SaysThatTheDownloadFailedAndWhatElseToDo) {
  // apt finds its download methods in this folder. Pointing it nowhere makes the fetch fail the
  // same way with or without a network.
  const fs::path offline = scratch_file("apt.conf", bytes_of(R"(Dir::Bin::Methods "/nowhere";)"));
  const outcome result =
      run(command{"env", "APT_CONFIG=" + offline.string()} + script("internal/fetch-sources") +
          command{scratch_path("xz"), "busybox", "unxz"});
  EXPECT_NE(result.status, 0);
  EXPECT_THAT(result.output, HasSubstr("set KOVRA_LIBFDT_DIR and KOVRA_XZ_DIR"));
  EXPECT_THAT(result.output, testing::Not(HasSubstr("deb-src")));
}

TEST(Run, BootsTheDirectRoadAsAsked) {
  const std::string masks = " mode, IRQ masked, FIQ masked";
  // The third argument is r2, the address of the device tree. It is 0 for the sa1100 run, which
  // passes none.
  const std::pair<command, std::string> cases[] = {
      {{"--hyp"}, handoff_report(0x40008000, ~0U, 0x48000000, "Hyp" + masks)},
      {{"--cpu", "sa1100", "--image", wrap_kernel(demo_kernel(MiB)).file},
       handoff_report(0x8000, 0, 0, "SVC" + masks)},
  };
  for (const auto& [options, report] : cases) {
    EXPECT_THAT(output_of(script("run") + options), HasSubstr(report));
  }
}

TEST(Run, ShowsBothRoads) {
  // One pattern spans both runs, with the dot matching line feeds too, so it also fixes the order
  // in which the roads appear.
  EXPECT_THAT(output_of(script("run")),
              ContainsRegex("direct road.*r2 0x48000000\n  SVC mode.*Powering off.*UEFI road.*"
                            "EFI stub: Entering in SVC.*CPU state: .*screen: 800x600.*"
                            "TPM event log: .*random seed: 32 bytes\n.*Powering off"));
}

TEST(Run, PassesItsOptionsToTheUefiRoad) {
  // The seed is reported as 7 bytes because the string "secret" is stored with its closing zero
  // byte.
  const fs::path tree =
      scratch_file("a tree", device_tree(R"(model = "mine"; chosen { rng-seed = "secret"; };)"));
  const std::string console =
      output_of(script("run") + command{"--uefi", "--append", "a b", "--dtb", tree, "--initrd",
                                        scratch_file("an initrd", bytes(1234))});
  EXPECT_THAT(console, ContainsRegex("model = \"mine\".*bootargs = \"dtb=board.dtb a b\".*"
                                     "rng-seed: 7 bytes.*initrd of 1234 bytes"));
  // Without --dtb nothing is put in front of the command line. The backslashes, the last one
  // included, must arrive unchanged through each layer of quoting.
  EXPECT_THAT(output_of(script("run") + command{"--uefi", "--hyp", "--append", R"(a\b\\c\)"}),
              testing::AllOf(ContainsRegex("U-Boot.*Entering in HYP.*Hyp mode"),
                             HasSubstr(R"(bootargs = "a\b\\c\")")));
}

TEST(Run, FailsWhenItIsInterrupted) {
  // The adr sits at offset 4 and reads pc as 12, so adding 4 gives 16, the fifth word. Stored
  // little-endian, that word is 07 0A 00 00, and its zero bytes end the text.
  const image endless = wrap_kernel(words_as_bytes({
      0xE3A00004,  // mov r0, #4: write a text
      0xE28F1004,  // adr r1, the last word
      0xEF123456,  // svc, to the emulator
      0xEAFFFFFE,  // b .
      0x0A07,      // a bell and a line feed
  }));
  for (const command& road : {command{}, command{"--uefi"}}) {
    process running(script("run") + command{"--image", endless.file} + road);
    // Waiting for the bell makes sure that the interrupt meets the running kernel and not a script
    // that is still starting up.
    running.read_through("\a\n");
    running.interrupt();
    EXPECT_NE(running.finish(), 0);
  }
}

}  // namespace
