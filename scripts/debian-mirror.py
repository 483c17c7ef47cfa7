"""Used by scripts/compile-shaders: prints the address from which this
machine's apt takes Debian's main archive, so that a private sources list
can fetch from the same place and the repository names no package server
of its own.

The address is the first of the machine's apt sources (/etc/apt/sources.list,
then /etc/apt/sources.list.d/*.list and *.sources in name order, as apt reads
them) that offers binary packages of the machine's own release (its
codename as a suite, not the -updates, -backports or -security suites) in
the component main.

    debian-mirror.py [CODENAME]     (default: VERSION_CODENAME in /etc/os-release)

Exits 1, saying so, when no source offers it."""

import glob
import os
import sys


def one_line_entries(text):
    """The entries of a sources.list file (one entry a line:
    `deb [options] URI SUITE [COMPONENT...]`)."""
    entries = []
    for line in text.splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        kind, rest = words[0], words[1:]
        if rest and rest[0].startswith("["):
            # Options: "[arch=amd64 signed-by=...]" or "[ arch=amd64 ]".
            while rest and not rest[0].endswith("]"):
                rest = rest[1:]
            rest = rest[1:]
        if len(rest) < 2:
            continue
        entries.append({"types": [kind], "uris": [rest[0]], "suites": [rest[1]], "components": rest[2:]})
    return entries


def deb822_fields(paragraph):
    """The fields of one paragraph of a .sources file (names in lower case;
    continuation lines joined)."""
    fields = {}
    name = None
    for line in paragraph:
        if line[:1] in (" ", "\t") and name is not None:
            fields[name] += "\n" + line.strip()
        elif ":" in line:
            name, value = line.split(":", 1)
            name = name.strip().lower()
            fields[name] = value.strip()
    return fields


def deb822_entries(text):
    """The entries of a .sources file (paragraphs of Types, URIs, Suites,
    Components fields, separated by blank lines; lines starting with # are
    comments); paragraphs with "Enabled: no" are left out."""
    paragraphs = [[]]
    for line in text.splitlines():
        if line.startswith("#"):
            continue
        if not line.strip():
            if paragraphs[-1]:
                paragraphs.append([])
            continue
        paragraphs[-1].append(line)
    entries = []
    for paragraph in paragraphs:
        fields = deb822_fields(paragraph)
        if fields.get("enabled", "yes").lower() == "no":
            continue
        entries.append({key: fields.get(key, "").split() for key in ("types", "uris", "suites", "components")})
    return entries


def main_archive(entries, codename):
    """The first address that offers binary packages of the release
    `codename` in the component main, or None."""
    for entry in entries:
        if "deb" not in entry["types"] or codename not in entry["suites"] or "main" not in entry["components"]:
            continue
        for uri in entry["uris"]:
            if not uri.startswith("cdrom:"):
                return uri.rstrip("/")
    return None


def machine_entries(etc="/etc/apt"):
    """Every entry of the machine's apt sources, in apt's order."""
    entries = []
    files = [os.path.join(etc, "sources.list")]
    files += sorted(glob.glob(os.path.join(etc, "sources.list.d", "*.list")) +
                    glob.glob(os.path.join(etc, "sources.list.d", "*.sources")), key=os.path.basename)
    for path in files:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        entries += deb822_entries(text) if path.endswith(".sources") else one_line_entries(text)
    return entries


def machine_codename(os_release="/etc/os-release"):
    with open(os_release, encoding="utf-8") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    return ""


def main():
    codename = sys.argv[1] if len(sys.argv) > 1 else machine_codename()
    uri = main_archive(machine_entries(), codename) if codename else None
    if not uri:
        print("debian-mirror: none of this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d) "
              "offers Debian's main archive (suite %r, component main)" % codename, file=sys.stderr)
        return 1
    print(uri)
    return 0


if __name__ == "__main__":
    sys.exit(main())
