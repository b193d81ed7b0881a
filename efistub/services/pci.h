#pragma once

// Keeps PCI devices from writing to memory until the kernel is ready for them: stops the
// firmware's drivers of the devices behind bridges, then turns bus mastering off on the bridges.
// Failures are only reported, and nothing is ever undone.
void disable_pci_bus_mastering();
