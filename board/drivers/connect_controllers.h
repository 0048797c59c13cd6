#pragma once
// Connecting every controller, recursively: the board does it at its start, before the
// firmware's own boot manager would, so that disks, consoles and the USB tablet have drivers.

void ConnectAllControllers();
