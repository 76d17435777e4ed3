#!/usr/bin/env python3
"""End-to-end tests of the exe players get: the shipping i686 build's
plov_kesto_Varnel.exe (no address overrides), its message-box watcher,
window inspector and demo game launcher, all 32-bit, under emulated 32-bit
Wine (scripts/setup-emulation.sh), against the package servers by the exe's
built-in server names. Every run's Wine exception messages are kept, and
any one fails the test: on 64-bit Windows an exception in a 32-bit
program's window callback is swallowed silently.

Usage: shipping_exe_e2e.py --build BUILD_DIR --i686-build I686_BUILD_DIR
                           [unittest arguments]"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import TITLE, Emulated, Harness, run_e2e, shortcut_paths  # noqa: E402

BUILD = None
I686_BUILD = None
PAGE = 1031  # the browser control: blank without an HTML engine
BARS = (1001, 1000)  # they move on with time, so two runs show them apart
LABELS = (1035, 1037, 1038)  # status and percentages: compared where both runs' texts agree


def emulated():
    return Emulated(BUILD, I686_BUILD)


def setUpModule():
    if not os.path.exists(os.path.join(BUILD, "emulation", "wine")):
        raise RuntimeError("no emulated 32-bit Wine: run scripts/setup-emulation.sh")
    # One wineserver for the whole run (each start costs seconds under emulation).
    emulated().wineserver("-p30")
    # The desktop's shell window, which Wine's explorer does not make: the
    # game's launcher is started as its user (ended with the wineserver).
    shell = subprocess.Popen([os.path.join(BUILD, "wine-run"),
                              os.path.join(I686_BUILD, "bin", "desktop_shell.exe"), "3600"],
                             env=dict(os.environ, **emulated().env), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    if not shell.stdout.readline().startswith(b"shell "):
        raise RuntimeError("the desktop shell did not start")


def tearDownModule():
    emulated().wineserver("-k")


class ShippingExeTest(unittest.TestCase):
    def setUp(self):
        work = os.path.join(BUILD, "e2e-shipping", self.id().split(".")[-1])
        self.h = Harness(BUILD, work, emulated=emulated())
        self.h.wine_log = os.path.join(work, "wine.log")
        self.h.start_watcher()

    def tearDown(self):
        self.h.cleanup()

    def assert_no_exception(self):
        self.assertEqual(self.h.exceptions_logged()[:5], [], "Wine's log: " + self.h.wine_log)

    def close_and_wait(self, process, h=None):
        (h or self.h).window(TITLE, command=2)  # the close button
        self.assertEqual(process.wait(timeout=120), 0)

    def test_fresh_launch_installs_hands_off_and_the_uninstaller_removes_it(self):
        self.h.make_package(size_mib=8)
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        record = self.h.wait_for_launcher_record()
        self.assertIsNotNone(record, "Launcher.exe was not started")
        folder = self.h.install_dir()
        self.assertIsNotNone(folder, "no uninstall entry")
        self.assertEqual(record["directory"].rstrip("\\") + "\\", folder)
        self.assertEqual(self.h.installed_differences(), [])
        self.assertEqual(self.h.boxes(), [])
        self.h.wait_quiet(timeout=120)

        self.h.run_uninstaller()
        self.h.wait_for(lambda: any(text == "卸载完成" for _, text in self.h.box_texts()),
                        timeout=120, what="卸载完成")
        self.h.wait_quiet(timeout=120)
        self.assertFalse(os.path.exists(self.h.unix_path(folder)))
        self.assertIsNone(self.h.uninstall_entry())
        self.assert_no_exception()

    def test_failed_verification_shows_the_box_and_installs_nothing(self):
        self.h.make_package(size_mib=3, bad_md5=True)
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), timeout=180, what="the verification box")
        self.assertEqual(self.h.box_texts(), [("ERROR!", "文件验证错误")])
        self.close_and_wait(process)
        self.assertIsNone(self.h.uninstall_entry())
        self.assertFalse(os.path.exists(os.path.join(self.h.start_dir, self.h.package_name)))
        self.assertEqual([p for p in shortcut_paths(self.h.prefix) if os.path.lexists(p)], [])
        self.assert_no_exception()

    def mid_download(self, h, name):
        """Starts `h`'s program against a package whose ranges trickle, and
        once its download has begun: its window's controls and a screenshot."""
        h.make_package(size_mib=4)
        h.primary.state.set_fault("/resource/client files/" + h.package_name, "rate:1")
        process = h.start()
        h.wait_for(lambda: os.path.exists(os.path.join(h.start_dir, "DownloadFileflg.cfg")),
                   timeout=180, what="the download")
        h.wait_for(lambda: (h.window(TITLE) or {}).get(1035, (0, 0, 0, ""))[3] == "微端下载中...",
                   timeout=60, what="the download status")
        controls = h.window(TITLE)
        pixels = h.screenshot(name)
        self.close_and_wait(process, h)
        return controls, pixels

    def test_main_window_mid_download_shows_the_64_bit_twins_skin(self):
        twin = Harness(BUILD, os.path.join(self.h.work, "twin"))
        try:
            expected, twin_pixels = self.mid_download(twin, "twin.png")
        finally:
            twin.cleanup()
        controls, pixels = self.mid_download(self.h, "shipping.png")
        self.assertEqual(controls["window"], expected["window"])
        x0, y0, width, height = controls["window"]
        # The page's and the bars' places, and each label whose text differs.
        skipped = [controls[c][2] for c in (PAGE, *BARS)]
        skipped += [controls[c][2] for c in LABELS if controls[c][3] != expected[c][3]]
        differing = [(x, y) for y in range(height) for x in range(width)
                     if not any(sx <= x < sx + sw and sy <= y < sy + sh for sx, sy, sw, sh in skipped)
                     and pixels(x0 + x, y0 + y) != twin_pixels(x0 + x, y0 + y)]
        self.assertEqual(differing[:10], [], f"{len(differing)} pixels differ (pictures in {self.h.work})")
        self.assert_no_exception()


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
