"""The Debian package CPack makes: its name, its fields, its dependencies and its files, and
lintian finds nothing in it; then, as root with apt, installed on this machine, run from
/usr/games and removed again."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import installed_files

BUILD = pathlib.Path(os.environ["RAYS_BUILD_DIR"])
VERSION = os.environ["RAYS_VERSION"]
SOURCE = pathlib.Path(os.environ["RAYS_SOURCE_DIR"])
CPACK = os.environ.get("RAYS_CPACK", "cpack")
# Another apt or dpkg on the machine (an unattended upgrade, another build's package test)
# holds dpkg's lock for a while: apt waits this long for it rather than failing at once.
DPKG_LOCK_WAIT_S = 400
# The program links these itself: SDL2 for the window, zlib for the pictures F12 saves.
REQUIRED = ("libsdl2-2.0-0", "zlib1g", "libc6", "libstdc++6")
# Its video module, which it loads itself, FFmpeg's libavformat and libaom.
REQUIRED_PREFIXES = ("libavformat", "libaom") if installed_files.VIDEO_MODULE else ()
# The build has these too, for the tests and benchmarks only; PNG files are written and read
# on zlib alone.
NOT_WANTED = ("libgtest", "libgmock", "libbenchmark", "libboost", "libpng")


def output(command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True, **kwargs).stdout


def depends_names(field):
    """Package names from a Depends field: 'libc6 (>= 2.34), libx | liby' -> {libc6, libx, liby}."""
    names = set()
    for item in field.split(","):
        for choice in item.split("|"):
            if choice.strip():
                names.add(choice.split()[0])
    return names


def is_installed(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return "ok installed" in done.stdout


class WithPackage(unittest.TestCase):
    """Makes the package once for the class, in a directory of its own."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        subprocess.run([CPACK, "--config", BUILD / "CPackConfig.cmake", "-B", cls.tmp.name],
                       check=True, stdout=subprocess.DEVNULL)
        arch = output(["dpkg", "--print-architecture"]).strip()
        cls.deb = pathlib.Path(cls.tmp.name) / f"rays_{VERSION}_{arch}.deb"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()


class Package(WithPackage):
    def test_is_named_after_the_version_and_architecture(self):
        made = sorted(p.name for p in pathlib.Path(self.tmp.name).glob("*.deb"))
        self.assertEqual(made, [self.deb.name])
        print(f"{self.deb.name}: {self.deb.stat().st_size} bytes")

    def test_depends_on_what_the_program_links_and_nothing_else(self):
        field = output(["dpkg-deb", "-f", self.deb, "Depends"]).strip()
        print(f"Depends: {field}")
        names = depends_names(field)
        for package in REQUIRED:
            self.assertIn(package, names, f"Depends: {field}")
        for prefix in REQUIRED_PREFIXES:
            self.assertTrue(any(n.startswith(prefix) for n in names), f"Depends: {field}")
        for prefix in NOT_WANTED:
            self.assertFalse(any(n.startswith(prefix) for n in names), f"Depends: {field}")

    def test_is_filed_with_the_games_and_names_a_contact_and_the_homepage(self):
        fields = {name: output(["dpkg-deb", "-f", self.deb, name]).strip()
                  for name in ("Section", "Maintainer", "Homepage")}
        print(fields)
        self.assertEqual(fields["Section"], "games")
        self.assertRegex(fields["Maintainer"], r"^[^<>@]+ <[^<>@\s]+@[^<>@\s]+\.[a-z]+>$")
        metainfo = ElementTree.parse(SOURCE / "data" / f"{installed_files.APP_ID}.metainfo.xml")
        self.assertEqual(fields["Homepage"], metainfo.find("url[@type='homepage']").text)

    def test_lintian_finds_nothing(self):
        # Pedantic and informational tags included: the hardening tags (bindnow, fortify,
        # PIE, relro) and unneeded sections are informational.
        done = subprocess.run(["lintian", "--info", "--display-info", "--pedantic", self.deb],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        print(f"$ lintian --info --display-info --pedantic {self.deb.name}\n{done.stdout}"
              f"(exit status {done.returncode})")
        tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
        self.assertEqual((done.returncode, tags), (0, []), done.stdout + done.stderr)

    def test_holds_the_program_and_its_data_only(self):
        listing = output(["dpkg-deb", "-c", self.deb]).splitlines()
        # A link is listed as "./path -> target".
        files = sorted(line.split(" -> ")[0].split()[-1].removeprefix("./") for line in listing
                       if not line.startswith("d"))
        self.assertEqual(files, installed_files.FILES)


class AptInstall(WithPackage):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0 or shutil.which("apt-get") is None:
            raise unittest.SkipTest("installing a package needs root and apt-get")
        if is_installed("rays"):
            raise unittest.SkipTest("a rays package is installed already; it is left alone")
        super().setUpClass()

    def apt_get(self, *args):
        """apt-get, waiting for dpkg's lock while another apt or dpkg holds it; what it said is
        shown when it fails."""
        done = subprocess.run(["apt-get", "-o", f"DPkg::Lock::Timeout={DPKG_LOCK_WAIT_S}",
                               "-y", "-q", *args],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
        if done.returncode != 0:
            print(done.stdout)
            self.fail(f"apt-get {' '.join(args)} failed with status {done.returncode}:\n"
                      f"{done.stdout}")

    def test_installs_runs_and_removes_with_apt(self):
        program = "/" + installed_files.PROGRAM
        self.apt_get("install", f"{self.deb}")
        try:
            self.assertEqual(output(["dpkg-query", "-W", "-f=${Version}", "rays"]), VERSION)
            listed = set(output(["dpkg", "-L", "rays"]).split())
            for path in installed_files.FILES:
                self.assertIn("/" + path, listed)
            # One Enter from a pipe: the first bar is drawn, one frame shown, and the input
            # runs out; the only output is the start-up line.
            run = subprocess.run([program], input=b"\r", stdout=subprocess.PIPE,
                                 timeout=60, env={**os.environ, "SDL_VIDEODRIVER": "offscreen"})
            self.assertEqual((run.returncode, run.stdout), (0, b"1\n"))
            with tempfile.TemporaryDirectory() as folder:
                installed_files.records_video(self, program, folder)
            asked = subprocess.run([program, "--version"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, timeout=60,
                                   env={**os.environ, "SDL_VIDEODRIVER": "offscreen"})
            if asked.stdout == b"1\n":
                print("rays takes no --version yet: it ran the demo to the end of its input")
            else:
                self.assertEqual(asked.returncode, 0)
                self.assertIn(VERSION, asked.stdout.decode(errors="replace"))
        finally:
            self.apt_get("remove", "rays")
        self.assertFalse(is_installed("rays"))
        self.assertFalse(pathlib.Path(program).exists())


if __name__ == "__main__":
    unittest.main()
