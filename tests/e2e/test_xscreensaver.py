"""The hack under xscreensaver's own daemon on Xvfb, configured as the README
tells a user to: a `programs:` line in ~/.xscreensaver. The daemon refuses
to run hacks as root, so it runs as a throwaway user the test makes and
removes again (as root; skipped otherwise). Activated, it shows a page the
core drew over the whole screen; deactivated, the hack is gone."""

import ctypes
import os
import pwd
import shutil
import subprocess
import tempfile
import unittest

import harness

TOOLS = ("xscreensaver", "xscreensaver-command", "useradd", "userdel", "runuser")


class XScreensaverDaemonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("making a user to run xscreensaver as needs root")
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing:
            raise unittest.SkipTest("not installed: " + ", ".join(missing))
        cls.screen = harness.virtual_screen()
        cls.pages = harness.snapshot_pages()

    def make_user(self):
        """A user with a home of its own holding a copy of the program (the
        build folder need not be open to others) and its ~/.xscreensaver."""
        home = tempfile.mkdtemp(prefix="rays-xscreensaver-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        name = f"rays-xss-{os.getpid()}"
        subprocess.run(["useradd", "--no-create-home", "--home-dir", home,
                        "--shell", "/usr/sbin/nologin", name], check=True, timeout=30)
        self.addCleanup(subprocess.run, ["userdel", name], timeout=30, check=False)
        user = pwd.getpwnam(name)
        hack = os.path.join(home, "rays")
        shutil.copy(harness.rays_binary(), hack)
        with open(os.path.join(home, ".xscreensaver"), "w") as settings:
            settings.write("mode: one\nselected: 0\nsplash: False\nfade: False\nunfade: False\n"
                           "lock: False\ntimeout: 0:30:00\n"
                           f"programs: {hack} --root \\n\n")
        for path in (home, hack, os.path.join(home, ".xscreensaver")):
            os.chown(path, user.pw_uid, user.pw_gid)
        return name, home, hack

    def as_user(self, name, home, *command):
        return ["runuser", "-u", name, "--", "env", "-i", f"HOME={home}",
                f"DISPLAY={self.screen.name}", "PATH=/usr/bin:/bin", *command]

    def command(self, name, home, *args):
        return subprocess.run(self.as_user(name, home, "xscreensaver-command", *args),
                              capture_output=True, timeout=10)

    def hacks(self, hack):
        """The process ids of the program the daemon runs."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") == hack:
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def shown_page(self, root):
        shot = self.screen.x.capture(root)
        if shot is None:
            return None
        page = harness.sample_page(shot)
        return next((n for n in range(1, 7) if page == self.pages[n]), None)

    def test_activated_it_shows_a_page_and_deactivated_the_hack_ends(self):
        name, home, hack = self.make_user()
        daemon = subprocess.Popen(self.as_user(name, home, "xscreensaver", "-no-splash"),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, start_new_session=True)

        def stop_daemon():
            self.command(name, home, "-exit")
            try:
                daemon.wait(timeout=5)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait(timeout=5)
            daemon.stdout.close()
        self.addCleanup(stop_daemon)

        self.assertTrue(harness.wait_until(lambda: self.command(name, home, "-time").returncode
                                           == 0, timeout=10, interval=0.1),
                        f"the daemon did not start: {daemon.poll()}")
        self.assertEqual(self.command(name, home, "-activate").returncode, 0)

        lib = self.screen.x.lib
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        root = lib.XDefaultRootWindow(self.screen.x.display)
        number = harness.wait_until(lambda: self.shown_page(root), timeout=10, interval=0.05)
        if not number:
            closest = harness.closest_page(harness.sample_page(self.screen.x.capture(root)),
                                           self.pages)
            self.fail(f"the screen never showed a page; closest page {closest[0]} differs in "
                      f"{closest[1]} pixels; hacks running: {self.hacks(hack)}")
        self.assertEqual(len(self.hacks(hack)), 1)

        self.assertEqual(self.command(name, home, "-deactivate").returncode, 0)
        self.assertTrue(harness.wait_until(lambda: not self.hacks(hack), timeout=5, interval=0.05),
                        "the hack still runs after the screensaver went")


if __name__ == "__main__":
    unittest.main()
