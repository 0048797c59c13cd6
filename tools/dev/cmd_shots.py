"""Renews the pictures of docs/ and the README: runs the walkthrough in QEMU (English, German
and Japanese at 1024x768 and 1024x600), then copies the chosen steps' screenshots from
build/walkthrough/ to docs/."""

import shutil

import cmd_build
import common

WALKTHROUGH = common.BUILD / "walkthrough"
DOCS = common.ROOT / "docs"
# docs picture: (walk, step name)
PICTURES = {
    "power-on.png": ("en-US-1024x768", "prompt"),
    "dashboard.png": ("en-US-1024x768", "dashboard"),
    "boot-menu.png": ("en-US-1024x768", "boot-menu"),
    "advanced-mode.png": ("en-US-1024x768", "advanced-mode"),
    "advanced-favorites.png": ("en-US-1024x768", "tab-favorites"),
    "advanced-tuning.png": ("en-US-1024x768", "tab-tuning"),
    "advanced-advanced.png": ("en-US-1024x768", "tab-advanced"),
    "advanced-monitor.png": ("en-US-1024x768", "tab-monitor"),
    "advanced-boot.png": ("en-US-1024x768", "tab-boot"),
    "advanced-tool.png": ("en-US-1024x768", "tab-tool"),
    "advanced-exit.png": ("en-US-1024x768", "tab-exit"),
    "dialog-message.png": ("en-US-1024x768", "dialog-message"),
    "dialog-review.png": ("en-US-1024x768", "dialog-review"),
    "dialog-password.png": ("en-US-1024x768", "dialog-password"),
    "dialog-list.png": ("en-US-1024x768", "dialog-list"),
    "dialog-edit.png": ("en-US-1024x768", "dialog-edit"),
    "language-list.png": ("en-US-1024x768", "language-list"),
    "fan-page.png": ("en-US-1024x768", "fan-page"),
    "advanced-mode-1024x600.png": ("en-US-1024x600", "advanced-mode"),
    "advanced-mode-de-DE.png": ("de-DE-1024x768", "advanced-mode"),
    "advanced-mode-ja-JP.png": ("ja-JP-1024x768", "advanced-mode"),
}


def add_arguments(parser):
    pass


def run(args):
    cmd_build.build(("firmware",))
    common.step("walking through setup in QEMU")
    walks = str(common.ROOT / "tests" / "qemu" / "test_walkthrough.py") + "::test_walkthrough"
    workers = str(max(1, min(4, int(common.jobs()) // 2)))
    command = [common.PYTHON, "-m", "pytest", walks, "-n", workers]
    if common.run(command, cwd=common.ROOT, check=False).returncode != 0:
        raise common.DevError("the walkthrough failed; docs/ is left as it was")
    for picture, (walk, step) in PICTURES.items():
        found = sorted((WALKTHROUGH / walk).glob(f"[0-9][0-9]-{step}.png"))
        if not found:
            raise common.DevError(f"the walkthrough {walk} has no step {step}")
        shutil.copyfile(found[0], DOCS / picture)
    common.step(f"{len(PICTURES)} pictures renewed in docs/")
