"""The engine's entry in OVMF: it takes the form browser over from the one OVMF brought."""

import re


def test_the_engine_replaces_the_platforms_form_browser(machine):
    machine.wait_for_log(re.escape("setup: another form browser was removed"), 150)
    machine.wait_for_log(r"setup: form browser installed; \d+ setup variables cached", 30)
