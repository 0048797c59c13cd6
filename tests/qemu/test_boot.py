"""The product boots: the board starts, dispatches the setup volume, and the driver has its strings."""

import re


def test_driver_registers_its_strings(machine):
    machine.wait_for_log(re.escape('setup: strings registered, "Enabled" reads back'), 150)
