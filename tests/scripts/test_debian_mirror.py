"""scripts/debian-mirror.py finds the address of Debian's main archive in
apt's sources, in both of their formats, past the entries that serve
something else."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "debian-mirror.py")
_spec = importlib.util.spec_from_file_location("debian_mirror", SCRIPT)
mirror = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mirror)

ONE_LINE = [
    ("options, a trailing slash and a comment",
     "# the machine's sources\n"
     "deb-src http://src.example/debian bookworm main\n"
     "deb [ arch=amd64 signed-by=/usr/share/keyrings/k.gpg ] http://mirror.example/debian/ bookworm main contrib  # x\n",
     "http://mirror.example/debian"),
    ("past the suites and components of other archives",
     "deb http://security.example/debian-security bookworm-security main\n"
     "deb http://updates.example/debian bookworm-updates main\n"
     "deb [arch=amd64] http://contrib.example/debian bookworm contrib non-free\n"
     "deb https://vendor.example/apt vendor-bookworm main\n"
     "deb http://testing.example/debian trixie main\n"
     "deb cdrom:[Debian GNU/Linux 12 _Bookworm_]/ bookworm main\n"
     "#deb http://commented.example/debian bookworm main\n"
     "deb http://mirror.example/debian bookworm main\n",
     "http://mirror.example/debian"),
    ("none", "deb http://security.example/debian-security bookworm-security main\n", None),
    ("cut lines", "deb\ndeb http://mirror.example/debian\ndeb [arch=amd64]\n", None),
]

DEB822 = [
    ("comments inside a paragraph, two suites",
     "Types: deb\n"
     "URIs: http://security.example/debian-security\n"
     "Suites: bookworm-security\n"
     "Components: main\n"
     "\n"
     "Types: deb\n"
     "# an old address\n"
     "URIs: http://mirror.example/debian\n"
     "Suites: bookworm bookworm-updates\n"
     "Components: main\n"
     "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n",
     "http://mirror.example/debian"),
    ("a disabled paragraph, source packages, a key block, several addresses",
     "Types: deb\n"
     "URIs: http://disabled.example/debian\n"
     "Suites: bookworm\n"
     "Components: main\n"
     "Enabled: no\n"
     "\n"
     "Types: deb-src\n"
     "URIs: http://src.example/debian\n"
     "Suites: bookworm\n"
     "Components: main\n"
     "\n"
     "types: deb deb-src\n"
     "Signed-By:\n"
     " -----BEGIN PGP PUBLIC KEY BLOCK-----\n"
     " .\n"
     " Components: main\n"
     " -----END PGP PUBLIC KEY BLOCK-----\n"
     "uris: cdrom:[Debian]/ https://mirror.example/debian/\n"
     "suites: bookworm\n"
     "components: main contrib\n",
     "https://mirror.example/debian"),
    ("a key block's lines are not fields",
     "Types: deb\n"
     "URIs: http://mirror.example/debian\n"
     "Suites: bookworm\n"
     "Signed-By:\n"
     " Components: main\n",
     None),
]


class DebianMirrorTest(unittest.TestCase):
    def test_one_line_sources(self):
        for name, text, expected in ONE_LINE:
            with self.subTest(name):
                self.assertEqual(mirror.main_archive(mirror.one_line_entries(text), "bookworm"), expected)

    def test_deb822_sources(self):
        for name, text, expected in DEB822:
            with self.subTest(name):
                self.assertEqual(mirror.main_archive(mirror.deb822_entries(text), "bookworm"), expected)

    def test_the_machines_files_in_apts_order(self):
        with tempfile.TemporaryDirectory() as etc:
            os.makedirs(os.path.join(etc, "sources.list.d"))
            files = {
                "sources.list": "# moved to sources.list.d\n",
                "sources.list.d/a.sources": "Types: deb\nURIs: http://first.example/debian\nSuites: bookworm\n"
                                            "Components: main\n",
                "sources.list.d/b.list": "deb http://second.example/debian bookworm main\n",
                "sources.list.d/0.list.disabled": "deb http://disabled.example/debian bookworm main\n",
            }
            for name, text in files.items():
                with open(os.path.join(etc, name), "w") as f:
                    f.write(text)
            self.assertEqual(mirror.main_archive(mirror.machine_entries(etc), "bookworm"),
                             "http://first.example/debian")
            os.remove(os.path.join(etc, "sources.list"))
            os.remove(os.path.join(etc, "sources.list.d", "a.sources"))
            self.assertEqual(mirror.main_archive(mirror.machine_entries(etc), "bookworm"),
                             "http://second.example/debian")

    def test_this_machine(self):
        """A Debian machine that installs the project's packages takes them
        from somewhere; a release no source offers is an error."""
        found = subprocess.run([sys.executable, SCRIPT], stdout=subprocess.PIPE, text=True, timeout=30)
        self.assertEqual(found.returncode, 0)
        self.assertRegex(found.stdout.strip(), r"^[a-z+]+:\S+$")
        missing = subprocess.run([sys.executable, SCRIPT, "no-such-release"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, timeout=30)
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(missing.stdout, "")
        self.assertIn("no-such-release", missing.stderr)


if __name__ == "__main__":
    unittest.main()
