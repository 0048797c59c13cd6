"""Installs the Debian packages of tools/packages.txt that the machine lacks."""

import os
import shutil
import subprocess

import common

LIST = common.ROOT / "tools" / "packages.txt"


def wanted():
    names = []
    for line in LIST.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            names.append(line)
    return names


def missing(names):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Package} ${db:Status-Status}\n", *names],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    installed = {line.split()[0] for line in result.stdout.splitlines() if line.endswith(" installed")}
    return [name for name in names if name not in installed]


def ensure():
    absent = missing(wanted())
    if not absent:
        return
    common.step(f"installing {len(absent)} Debian packages: {' '.join(absent)}")
    prefix = []
    if os.geteuid() != 0:
        if shutil.which("sudo") is None:
            raise common.DevError(f"these packages are missing and there is no sudo: {' '.join(absent)}")
        prefix = ["sudo"]
    env = {"DEBIAN_FRONTEND": "noninteractive"}
    common.run(prefix + ["apt-get", "update", "-q"], env=env, quiet=True)
    common.run(prefix + ["apt-get", "install", "-y", "-q", "--no-install-recommends", *absent], env=env, quiet=True)
    still = missing(absent)
    if still:
        raise common.DevError(f"apt-get did not install: {' '.join(still)}")
