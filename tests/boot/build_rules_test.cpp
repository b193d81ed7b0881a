// The build refuses code that would fail only on some core or at some load address.
#include <gmock/gmock.h>

#include "tests/support/image.h"

namespace {

using testing::HasSubstr;

// Breaks the build on purpose and checks that it refuses. One test assembles a small object called
// intruder for each rule and adds it to a normal link; the other changes the order of sections in
// the linker script. Both end here, where the link must fail, name the broken rule and leave no
// image behind that could be mistaken for a good one.
void expect_refusal(const command& link, const fs::path& image_file, const char* message) {
  const outcome result = run(link);
  EXPECT_NE(result.status, 0);
  EXPECT_THAT(result.output, HasSubstr(message));
  EXPECT_FALSE(fs::exists(image_file));
}

TEST(BuildRules, RefuseCodeThatBreaksThem) {
  const struct {
    const char* section;
    const char* contents;
    const char* message;
  } cases[] = {
      {".startup.clean_caches_huge", ".space 0x400", "the copy could overwrite it while it runs"},
      {".startup.newcomer", "mov pc, lr", "has no place in image.ld"},
      {".rodata", ".word memcpy", "absolute address of memcpy"},
      {".data", ".word memcpy", "absolute address of memcpy"},
      {".text", ".word memcpy(GOT)", "the compiler made an offset table"},
      {".init_array", ".word memcpy", "nothing runs static constructors"},
      {".global_offset_table", ".word memcpy", "must be the first ten words"},
      {".bss", ".space 4", "bss must be the 0x418 bytes"},
      {".data", ".space 0x200", "the stored .data must be 0x200 bytes"},
      {".text", "bx lr", "\"bx lr\" in intruder: an ARMv4 core lacks it"},
      {".text", "blx r0", "an ARMv4 core lacks it"},
      {".text", "clzne r0, r1", "an ARMv4 core lacks it"},
      {".text", "ldrd r0, r1, [r2]", "an ARMv4 core lacks it"},
      {".text", "movw r0, #0x1234", "an ARMv4 core lacks it"},
      {".text", "nop {0}", "an ARMv4 core lacks it"},
      {".text", "vadd.f32 s0, s0, s0", "an ARMv4 core lacks it"},
      {".text", ".thumb; movs r0, r1", "an ARMv4 core lacks it"},
      {".text", ".eabi_attribute Tag_CPU_unaligned_access, 1", "unaligned accesses"},
  };
  // One byte of kernel is enough, as no image is meant to come out.
  const bytes stream = pack_kernel({1});
  for (const auto& broken : cases) {
    SCOPED_TRACE(broken.contents);
    const fs::path object = scratch_path("intruder.o");
    // Among these sections, the .startup ones alone have an "s" behind the dot. The assembler does
    // not know their names and would otherwise make them neither allocated nor executable.
    const std::string flags = broken.section[1] == 's' ? ", \"ax\"" : "";
    const std::string source =
        format(".syntax unified; .section %s%s; .global intruder; intruder: %s\n", broken.section,
               flags.c_str(), broken.contents);
    // Assembled for ARMv7 with VFP, so that the assembler accepts movw or vadd and the refusal has
    // to come from the link.
    output_of({"arm-none-eabi-as", "-march=armv7-a", "-mfpu=vfpv3", "-o", object,
               scratch_file("intruder.s", bytes_of(source))});

    const fs::path image_file = scratch_path("image");
    // Makes the symbol a root, so that the linker cannot drop its section as unreferenced.
    expect_refusal(link_command(stream, 1, image_file) + command{object, "--undefined=intruder"},
                   image_file, broken.message);
  }
}

TEST(BuildRules, RefuseAnOrderThatLetsTheKernelOverwriteLiveCode) {
  std::string script = read_text(arm_build_path("image.ld"));
  // The first pattern that matches a section claims it, so this line pulls the table ahead and the
  // later one finds nothing. Should the searched text vanish from the script, insert throws and
  // the test fails.
  script.insert(script.find("KEEP(*(.startup.check_image_placement))"),
                "KEEP(*(.startup.hyp_trap_vector_table))\n");
  const fs::path build = scratch_path("build");
  fs::create_directory(build);
  // The libraries are shared with the real build directory, which leaves the script as the
  // difference under test.
  fs::create_directory_symlink(arm_build_path("lib"), build / "lib");
  write_file(build / "image.ld", bytes_of(script));

  const fs::path image_file = scratch_path("image");
  command link = link_command(pack_kernel({1}), 1, image_file);
  // The second word of the link command names the build directory.
  link[1] = build;
  expect_refusal(link, image_file, "hyp_trap_vector_table is still needed but lies where");
}

}  // namespace
