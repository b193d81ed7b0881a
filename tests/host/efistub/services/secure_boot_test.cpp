/*
 * Feeds combinations of the three firmware variables to the stub and checks the state it derives
 * and the message it prints, which is looked up by the state's number.
 */
#include "efistub/services/secure_boot.h"

#include "tests/host/fake_firmware.h"

namespace {

TEST(SecureBoot, FollowsTheThreeVariables) {
  const struct {
    bytes secure_boot;  // empty for an absent variable
    bytes setup_mode;
    fake_variable shim;
    uint32_t state;
  } cases[] = {
      {{}, {0}, {}, 2},          {{0}, {0}, {}, 2},    {{1, 0}, {0}, {}, 1},
      {{1}, {1}, {}, 2},         {{1}, {0}, {}, 3},    {{2}, {}, {}, 3},
      {{1}, {2}, {}, 3},         {{1}, {1, 0}, {}, 3}, {{1}, {0}, {{1}}, 2},
      {{1}, {0}, {{0}}, 3},      {{1}, {0}, {{2}}, 3}, {{1}, {0}, {{1, 0}}, 3},
      {{1}, {0}, {{1}, 0x7}, 3},
  };
  const std::string messages[] = {"", logged("ERROR: Could not determine UEFI Secure Boot status."),
                                  "", logged("UEFI Secure Boot is enabled.")};
  for (const auto& machine : cases) {
    SCOPED_TRACE(&machine - cases);
    fake_firmware firmware;
    firmware.variables = {
        {std::string("SecureBoot ") + guid::global_variable, {machine.secure_boot}},
        {std::string("SetupMode ") + guid::global_variable, {machine.setup_mode}},
        {std::string("MokSBStateRT ") + guid::shim_lock, machine.shim}};
    // GetVariable answers "not found" for a missing entry, while an empty value would be read as a
    // success.
    std::erase_if(firmware.variables, [](const auto& entry) { return entry.second.value.empty(); });
    EXPECT_EQ(uint32_t(get_secure_boot_state()), machine.state);
    EXPECT_EQ(firmware.console(), messages[machine.state]);
  }
}

}  // namespace
