"""Desktop integration: the desktop entry and the AppStream metainfo pass Debian's validators,
and `cmake --install` into a staging directory puts exactly the expected files in place."""

import configparser
import os
import pathlib
import subprocess
import tempfile
import unittest

import installed_files
import png_reading

SOURCE = pathlib.Path(os.environ["RAYS_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["RAYS_BUILD_DIR"])
DATA = SOURCE / "data"
APP_ID = installed_files.APP_ID
CMAKE = os.environ.get("RAYS_CMAKE", "cmake")


def run(command):
    """The validator's exit status and everything it printed, shown in the test's output."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(f"$ {' '.join(map(str, command))}\n{done.stdout}(exit status {done.returncode})")
    return done.returncode, done.stdout


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


class DesktopEntry(unittest.TestCase):
    def test_passes_desktop_file_validate(self):
        status, output = run(["desktop-file-validate", DATA / f"{APP_ID}.desktop"])
        self.assertEqual((status, output), (0, ""), "no errors, warnings or hints")


class Metainfo(unittest.TestCase):
    def test_passes_appstreamcli_validate_pedantic(self):
        # Not even a pedantic remark: those are counted after the verdict when there are any.
        status, output = run(["appstreamcli", "validate", "--pedantic", "--no-net",
                              DATA / f"{APP_ID}.metainfo.xml"])
        self.assertEqual((status, output.strip()), (0, "\u2714 Validation was successful."))


class StagedInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.stage = pathlib.Path(cls.tmp.name)
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], check=True,
                       stdout=subprocess.DEVNULL, env={**os.environ, "DESTDIR": str(cls.stage)})

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_puts_exactly_the_expected_files_in_place(self):
        found = sorted(str(p.relative_to(self.stage)) for p in self.stage.rglob("*")
                       if not p.is_dir())
        print("\n".join(found))
        self.assertEqual(found, installed_files.FILES)

    def test_the_staged_program_records_video_through_the_staged_module(self):
        with tempfile.TemporaryDirectory() as folder:
            installed_files.records_video(self, self.stage / installed_files.PROGRAM, folder)

    def test_each_icon_is_square_at_its_size(self):
        for size in installed_files.ICON_SIZES:
            icon = self.stage / f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
            with self.subTest(size=size):
                width, height, _ = png_reading.header(icon.read_bytes())
                self.assertEqual((width, height), (size, size))

    def test_entry_starts_the_installed_program_with_the_installed_icon(self):
        # Exec names the program as games are started on Debian, through the PATH, which
        # has /usr/games in it.
        entry = desktop_entry(self.stage / f"usr/share/applications/{APP_ID}.desktop")
        program = pathlib.Path(installed_files.PROGRAM)
        self.assertEqual(entry["Exec"].split()[0], program.name, f"Exec={entry['Exec']}")
        self.assertTrue((self.stage / program).is_file(), program)
        self.assertEqual(entry["Icon"], APP_ID)

    def test_passes_appstreamcli_validate_tree(self):
        # The metainfo, the desktop entry it launches and the icons, as installed together.
        status, output = run(["appstreamcli", "validate-tree", "--pedantic", "--no-net",
                              self.stage / "usr"])
        self.assertEqual(status, 0)
        self.assertIn("Validation was successful", output)
        self.assertNotIn("pedantic:", output)


if __name__ == "__main__":
    unittest.main()
