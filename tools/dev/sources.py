"""Unpacks the libraries' sources into build/sources/<name>/, once, as third_party/sources.txt lists them.

A line of that list is one library:

    <name>  file    <Debian package>  <glob of a tarball that package installs>
    <name>  source  <Debian source package>  [apt-get source options, such as -t bookworm or --tar-only]

`source` lines come from Debian's source packages through a private deb-src list derived from the
machine's own apt sources (so no host is named here and root is not needed): the newest served
version, with Debian's patches applied unless --tar-only asks for the upstream tarball alone.
"""

import glob
import re
import shutil
import subprocess
from pathlib import Path

import common

LIST = common.ROOT / "third_party" / "sources.txt"
APT = common.BUILD / "apt"
DOWNLOADS = APT / "downloads"
STAMP = ".fetched"


class Entry:
    def __init__(self, name, kind, package, options, line):
        self.name = name
        self.kind = kind
        self.package = package
        self.options = options
        self.line = line

    @property
    def folder(self):
        return common.SOURCES / self.name


def entries(text=None):
    """Parses the list; a malformed line stops the build with its line number."""
    text = LIST.read_text() if text is None else text
    result = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if len(words) < 3 or words[1] not in ("file", "source") or (words[1] == "file" and len(words) != 4):
            raise common.DevError(f"{LIST.name}:{number}: expected '<name> file <package> <glob>' "
                                  f"or '<name> source <package> [options]', got: {line}")
        result.append(Entry(words[0], words[1], words[2], words[3:], " ".join(words)))
    return result


def fetched(entry):
    stamp = entry.folder / STAMP
    return stamp.exists() and stamp.read_text().splitlines()[:1] == [entry.line]


# --- the private apt configuration ------------------------------------------------------------

def deb_src_stanzas(text):
    """Turns deb822 stanzas of binary archives into the same archives' source indexes."""
    stanzas = []
    for stanza in re.split(r"\n\s*\n", text):
        lines = stanza.strip().splitlines()
        out = []
        keep = False
        for line in lines:
            if line.startswith("#"):
                continue
            key, _, value = line.partition(":")
            if key.strip().lower() == "types":
                types = value.split()
                keep = "deb" in types or "deb-src" in types
                line = "Types: deb-src"
            elif key.strip().lower() == "enabled" and value.strip().lower() == "no":
                keep = False
            out.append(line)
        if keep:
            stanzas.append("\n".join(out))
    return stanzas


def deb_src_lines(text):
    """The one-line format of /etc/apt/sources.list: each `deb` line as a `deb-src` line."""
    return sorted({"deb-src" + line.strip()[3:] for line in text.splitlines() if line.strip().startswith("deb ")})


def write_apt_config():
    parts = APT / "sources.list.d"
    parts.mkdir(parents=True, exist_ok=True)
    (APT / "lists" / "partial").mkdir(parents=True, exist_ok=True)
    stanzas = []
    for path in sorted(Path("/etc/apt/sources.list.d").glob("*.sources")):
        stanzas += deb_src_stanzas(path.read_text())
    lines = []
    for path in [Path("/etc/apt/sources.list"), *sorted(Path("/etc/apt/sources.list.d").glob("*.list"))]:
        if path.exists():
            lines += deb_src_lines(path.read_text())
    if not stanzas and not lines:
        raise common.DevError("the machine's apt sources name no Debian archive to take source packages from")
    (parts / "deb-src.sources").write_text("\n\n".join(stanzas) + "\n")
    (APT / "sources.list").write_text("\n".join(lines) + "\n")


def apt_get(*arguments, cwd=None):
    """apt-get over the private lists; a failure becomes one line with apt's own reason."""
    settings = {
        "Dir::Etc::SourceList": APT / "sources.list",
        "Dir::Etc::SourceParts": APT / "sources.list.d",
        "Dir::State::Lists": APT / "lists",
        # No binary caches: they would go to /var/cache/apt, which only root may write.
        "Dir::Cache::pkgcache": "",
        "Dir::Cache::srcpkgcache": "",
    }
    command = ["apt-get", "-q"] + [word for key, value in settings.items() for word in ("-o", f"{key}={value}")]
    command += arguments
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        reason = errors[-1][2:].strip() if errors else (result.stdout.strip().splitlines() or ["no output"])[-1]
        raise common.DevError(f"apt-get {' '.join(arguments)} failed: {reason}")
    return result.stdout


# --- fetching ------------------------------------------------------------------------------------

def unpack_tarball(tarball, target):
    """Unpacks a tarball without its one top folder. GNU tar refuses members that climb out."""
    target.mkdir(parents=True)
    common.run(["tar", "-xf", str(tarball), "-C", str(target), "--strip-components=1", "--no-same-owner"], quiet=True)


def fetch_file(entry, temporary):
    candidates = glob.glob(entry.options[0])
    if not candidates:
        raise common.DevError(f"{entry.name}: no file matches {entry.options[0]}; it comes with Debian's package "
                              f"{entry.package}")
    tarball = max(candidates, key=lambda path: [int(n) for n in re.findall(r"\d+", Path(path).name)])
    match = re.search(r"-(\d[\w.+~-]*?)\.tar", Path(tarball).name)
    unpack_tarball(tarball, temporary)
    installed = subprocess.run(["dpkg-query", "-W", "-f=${Version}", entry.package], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True).stdout.strip()
    return match.group(1) if match else Path(tarball).name, f"from {entry.package} {installed}: {tarball}"


def fetch_source(entry, temporary):
    uris = apt_get("source", "--print-uris", *entry.options, entry.package)
    files = re.findall(r"^'[^']+' (\S+) \d+", uris, re.MULTILINE)
    if not files:
        raise common.DevError(f"{entry.name}: apt-get names no files for the source package {entry.package}")
    downloads = DOWNLOADS / entry.name
    shutil.rmtree(downloads, ignore_errors=True)
    downloads.mkdir(parents=True)
    apt_get("source", "--download-only", *entry.options, entry.package, cwd=downloads)
    dsc = [name for name in files if name.endswith(".dsc")]
    if dsc:
        version = re.sub(r"^[^_]+_|\.dsc$", "", dsc[0])
        # Unpacked beside the downloads, where dpkg-source also leaves its links to the tarballs.
        common.run(["dpkg-source", "--no-check", "-x", dsc[0], "tree"], cwd=downloads, quiet=True)
        (downloads / "tree").rename(temporary)
        return version, "Debian source package, patched"
    originals = [name for name in files if re.search(r"\.orig\.tar\.\w+$", name)]
    if len(originals) != 1:
        raise common.DevError(f"{entry.name}: expected one upstream tarball, apt-get offers {', '.join(files)}")
    unpack_tarball(downloads / originals[0], temporary)
    version = re.sub(r"^[^_]+_|\.orig\.tar\.\w+$", "", originals[0])
    return version, "upstream tarball of the Debian source package, unpatched"


def fetch(entry):
    temporary = common.SOURCES / (entry.name + ".partial")
    shutil.rmtree(temporary, ignore_errors=True)
    shutil.rmtree(entry.folder, ignore_errors=True)
    common.SOURCES.mkdir(parents=True, exist_ok=True)
    if entry.kind == "file":
        version, origin = fetch_file(entry, temporary)
    else:
        version, origin = fetch_source(entry, temporary)
    (temporary / STAMP).write_text(f"{entry.line}\n{version}\n")
    temporary.rename(entry.folder)
    common.step(f"{entry.name} {version} ({origin})")


def ensure():
    wanted = [entry for entry in entries() if not fetched(entry)]
    if not wanted:
        return
    common.step(f"unpacking library sources: {' '.join(entry.name for entry in wanted)}")
    if any(entry.kind == "source" for entry in wanted):
        common.need_tool("dpkg-source", "dpkg-dev")
        write_apt_config()
        apt_get("update")
    for entry in wanted:
        fetch(entry)
