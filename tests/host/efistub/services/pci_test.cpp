/*
 * Builds a small set of PCI functions, runs the stub's bus mastering shutdown over them and
 * compares the connection and command register of each with the table.
 */
#include "efistub/services/pci.h"

#include "tests/host/fake_firmware.h"

namespace {

TEST(Pci, StopsTheDriversBehindBridgesAndThenTheBridges) {
  const struct {
    UINTN bus;
    uint16_t device_class;
    uint16_t command;
    bool stays_connected;
    uint16_t new_command;
  } functions[] = {
      {0, 0x0604, 0x0007, true, 0x0007},  // its write fails
      {0, 0x0604, 0xFFFF, true, 0xFFFB},  {0, 0x0604, 0x0003, true, 0x0003},
      {1, 0x0604, 0x0007, false, 0x0003}, {0, 0x0200, 0x0007, true, 0x0007},
      {1, 0x0200, 0x0007, false, 0x0007}, {1, 0x0300, 0x0007, true, 0x0007},
      {2, 0x0380, 0x0007, false, 0x0007},
  };
  fake_firmware firmware;
  std::vector<const fake_pci_function*> added;
  for (const auto& function : functions) {
    added.push_back(
        &firmware.add_pci_function(function.bus, function.device_class, function.command));
  }
  firmware.fail("Pci.Write", device_error);

  disable_pci_bus_mastering();
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_EQ(added[i]->connected, functions[i].stays_connected) << i;
    EXPECT_EQ(added[i]->command, functions[i].new_command) << i;
  }
  // Three of the four 0x0604 rows have bit 2 set and are written; 0x0003 needs no write. The first
  // write fails, yet the later ones still happen.
  EXPECT_EQ(firmware.count("Pci.Write"), 3);
  EXPECT_EQ(firmware.console(), logged("ERROR: Failed to disable PCI busmastering"));
}

TEST(Pci, PassesSilentlyOnAMachineWithoutIt) {
  fake_firmware firmware;
  disable_pci_bus_mastering();
  EXPECT_THAT(firmware.calls, testing::ElementsAre("LocateHandle"));
}

}  // namespace
