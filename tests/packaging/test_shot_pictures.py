"""The README's pictures of the real program as others show it, each made afresh and held
byte for byte to the committed file: the terminal's and the web page's. Each needs its own
tools (xterm and Xvfb; the built site, node and Chromium), so each is a test of its own."""

import os
import subprocess
import sys
import unittest

from test_pictures import SOURCE, PICTURES_BIN, TERMINAL_PICTURE, WEB_PICTURE, \
    check_same_as_committed


class TerminalPicture(unittest.TestCase):
    """`rays --terminal` in xterm under Xvfb (tools/terminal_picture.py)."""

    def test_is_what_the_terminal_shows_now(self):
        check_same_as_committed(self, TERMINAL_PICTURE, lambda path: subprocess.run(
            [sys.executable, SOURCE / "tools" / "terminal_picture.py", os.environ["RAYS_BIN"],
             PICTURES_BIN, path], check=True, timeout=120), "tools/terminal_picture.py")


class WebPicture(unittest.TestCase):
    """The built site in headless Chromium (tests/web/web_picture.mjs)."""

    def test_is_what_the_web_page_shows_now(self):
        check_same_as_committed(self, WEB_PICTURE, lambda path: subprocess.run(
            [os.environ["RAYS_NODE"], "web_picture.mjs", os.environ["RAYS_WEB_SITE"],
             SOURCE / "tests" / "golden", PICTURES_BIN, path],
            cwd=SOURCE / "tests" / "web", check=True, timeout=120), "tests/web/web_picture.mjs")


if __name__ == "__main__":
    unittest.main()
