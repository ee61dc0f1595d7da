"""What the package and the metainfo say about the project agrees with its sources: the releases
of the metainfo are the changelog's, newest first and the newest the project's version; the
copyright file carries LICENSE's terms word for word; each screenshot is a picture the
repository holds."""

import email.utils
import os
import pathlib
import re
import unittest
import xml.etree.ElementTree as ElementTree

import installed_files
import png_reading

SOURCE = pathlib.Path(os.environ["RAYS_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["RAYS_BUILD_DIR"])
VERSION = os.environ["RAYS_VERSION"]
METAINFO = ElementTree.parse(SOURCE / "data" / f"{installed_files.APP_ID}.metainfo.xml").getroot()
# Where the metainfo's screenshots are served from: the repository's main branch.
RAW_FILES = "https://raw.githubusercontent.com/rays/rays/main/"


def changelog_releases(text):
    """(version, date) of each entry of a Debian changelog, in its order."""
    versions = re.findall(r"^rays \(([^)]+)\) ", text, re.MULTILINE)
    dates = [email.utils.parsedate_to_datetime(d).date().isoformat()
             for d in re.findall(r"^ -- .+?  (.+)$", text, re.MULTILINE)]
    return list(zip(versions, dates, strict=True))


class Releases(unittest.TestCase):
    def test_metainfo_and_changelog_tell_the_same_releases_newest_first(self):
        listed = [(r.get("version"), r.get("date")) for r in METAINFO.iter("release")]
        logged = changelog_releases((SOURCE / "data" / "changelog").read_text())
        print(f"metainfo: {listed}\nchangelog: {logged}")
        self.assertEqual(listed, logged)
        self.assertEqual(listed[0][0], VERSION, "the newest release is not the project's version")
        self.assertEqual(sorted(listed, key=lambda r: r[1], reverse=True), listed)


class Copyright(unittest.TestCase):
    def test_copyright_file_carries_the_licence_of_LICENSE(self):
        licence = (SOURCE / "LICENSE").read_text()
        terms = licence[licence.index("Permission"):].strip()
        text = (BUILD / "doc" / "copyright").read_text()
        stanza = text[text.rindex("\nLicense: MIT\n") + len("\nLicense: MIT\n"):]
        lines = [line[1:] for line in stanza.rstrip("\n").split("\n")]
        self.assertEqual("\n".join("" if line == "." else line for line in lines), terms)
        self.assertEqual(METAINFO.find("project_license").text, "MIT")
        self.assertTrue(licence.startswith("MIT License\n"))


class Screenshots(unittest.TestCase):
    def test_each_screenshot_is_a_picture_in_the_repository_at_its_size(self):
        images = list(METAINFO.iter("image"))
        self.assertEqual(len(images), 3, "the window, the terminal and the web page")
        for image in images:
            url = image.text
            with self.subTest(url=url):
                self.assertTrue(url.startswith(RAW_FILES), url)
                picture = SOURCE / url.removeprefix(RAW_FILES)
                self.assertTrue(picture.is_file(), url)
                width, height, _ = png_reading.header(picture.read_bytes())
                self.assertEqual((image.get("width"), image.get("height")),
                                 (str(width), str(height)))


if __name__ == "__main__":
    unittest.main()
