#!/usr/bin/env python3
"""End-to-end tests: the real plov_kesto_Varnel.exe under Wine and Xvfb,
against the project's package servers on 127.0.0.1, with the message-box
watcher and the demo game launcher.

Usage: launch_e2e.py --build BUILD_DIR [unittest arguments]"""
import hashlib
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    CHUNK, START, STATUS, TITLE, Harness, read_pixels, run_e2e, windows_path)

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = None


def distance(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))


class LaunchTest(unittest.TestCase):
    def setUp(self):
        self.h = Harness(BUILD, os.path.join(BUILD, "e2e", self.id().split(".")[-1]))
        self.h.start_watcher()

    def tearDown(self):
        self.h.cleanup()

    # ---- helpers -------------------------------------------------------------
    def window(self, wait=10, command=None, key=None):
        """What the main window's controls show: {id: (visible, enabled, rect, text)}."""
        return self.h.window(TITLE, wait, command, key)

    def package_requests(self, server=None):
        server = server or self.h.primary
        name = "/" + "resource/client files/" + self.h.package_name
        return server.state.counts.get(name, 0)

    def run_to_the_end(self, **kwargs):
        """Runs the program to its end and checks it ended well; its output."""
        code, out = self.h.run(**kwargs)
        self.assertEqual(code, 0, out)
        return out

    def assert_installed_and_handed_over(self, compare_files=False):
        """The hand-off, the install folder, the entry; with compare_files,
        every installed file byte for byte against the package's entry."""
        record = self.h.wait_for_launcher_record()
        self.assertIsNotNone(record, "Launcher.exe was not started")
        folder = self.h.install_dir()
        self.assertIsNotNone(folder, "no uninstall entry")
        self.assertTrue(folder.endswith("\\CalvornWebGame\\brisk-kesto\\"), folder)
        self.assertEqual(record["directory"].rstrip("\\") + "\\", folder)
        expected = "-del=" + windows_path(self.h.start_dir) + "\\plov_kesto_Varnel.exe"
        self.assertTrue(record["commandline"].endswith(" " + expected), record["commandline"])
        for name in ("Launcher.exe", "game\\readme.txt", "game\\卸载Quorrin.lnk"):
            self.assertTrue(os.path.exists(self.h.unix_path(folder + name)), name)
        # The uninstaller lies under Program Files, in a folder only
        # administrators can change; nothing of it in the install folder.
        self.assertFalse(os.path.exists(self.h.unix_path(folder + "game\\brisk-kestoUninstall.exe")))
        uninstaller = self.h.uninstaller()
        self.assertEqual(uninstaller.lower(),
                         "c:\\program files\\calvornwebgame\\brisk-kesto\\brisk-kestouninstall.exe")
        self.assertTrue(os.path.samefile(self.h.unix_path(uninstaller), os.path.join(
            self.h.uninstaller_folder(), "brisk-kestoUninstall.exe")))
        self.assertTrue(os.path.isfile(self.h.unix_path(uninstaller)))
        if compare_files:
            self.assertEqual(self.h.installed_differences(), [])
        entry = self.h.uninstall_entry()
        self.assertEqual(entry["DisplayName"], ("REG_SZ", "Quorrin"))
        self.assertEqual(entry["UninstallString"], ("REG_SZ", f'"{uninstaller}" uninstall'))
        self.assertEqual(entry["InstallLocation"], ("REG_SZ", folder))
        leftovers = [n for n in os.listdir(self.h.start_dir)
                     if n in (self.h.package_name, self.h.package_name + ".tmp", "DownloadFileflg.cfg")]
        self.assertEqual(leftovers, [])

    # ---- tests ---------------------------------------------------------------
    def test_fresh_run_downloads_verifies_installs_and_hands_over(self):
        self.h.make_package(size_mib=5)
        out = self.run_to_the_end()
        self.assertEqual(self.h.boxes(), [])
        self.assert_installed_and_handed_over(compare_files=True)
        self.assertGreaterEqual(self.package_requests(), 3)
        self.assertIn("[NORMAL]:", out)

    def test_primary_down_takes_manifest_and_chunks_from_the_fallback(self):
        self.h.make_package(size_mib=3, fallback=True)
        self.h.primary.shutdown()
        self.h.primary.server_close()
        self.run_to_the_end()
        self.assert_installed_and_handed_over()
        self.assertGreaterEqual(self.package_requests(self.h.fallback), 2)

    def test_both_servers_down_reports_and_returns_to_idle(self):
        for server in (self.h.primary, self.h.fallback):
            server.shutdown()
            server.server_close()
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), what="the manifest error box")
        self.assertEqual(self.h.box_texts(), [("WARNING!", "配置文件下载错误,请重新运行程序")])
        self.assertEqual(self.h.boxes()[0][1:3], ("warning", "ownerless"))
        self.h.wait_for(lambda: (self.window() or {}).get(1035, (0, 0, 0, ""))[3] == "请选择进入游戏",
                        what="the idle status")
        self.window(command=2)  # the close path
        self.assertEqual(process.wait(timeout=60), 0)
        self.assertIsNone(self.h.uninstall_entry())

    def test_wrong_digest_returns_to_idle_leaves_nothing_and_the_next_start_downloads_again(self):
        package = self.h.make_package(size_mib=3, bad_md5=True)
        with open(package, "rb") as f:
            digest = hashlib.md5(f.read()).hexdigest()
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), what="the verification box")
        self.assertEqual(self.h.box_texts(), [("ERROR!", "文件验证错误")])
        # After the box: the idle status, Start enabled, and neither the
        # package nor its resume table or identity left in the start folder.
        self.h.wait_for(lambda: self.idle(self.window()), what="the idle status with Start enabled")
        self.assertEqual(sorted(os.listdir(self.h.start_dir)), ["plov_kesto_Varnel.exe"])
        self.window(command=2)
        out, _ = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0)
        self.assertIn("Package refused by its MD5 check : expected " + "0" * 32 + ", found " +
                      digest + " : ", out.decode("gbk", "replace"))
        self.assertIsNone(self.h.uninstall_entry())
        first = self.package_requests()
        self.h.make_package(size_mib=3)  # the server now has a matching manifest
        self.run_to_the_end()
        self.assert_installed_and_handed_over()
        self.assertGreater(self.package_requests(), first)

    @staticmethod
    def idle(controls):
        """Whether the window shows the idle status with Start enabled."""
        return bool(controls) and controls[STATUS][3] == "请选择进入游戏" and controls[START][1]

    def test_stale_package_in_the_folder_is_checked_removed_and_downloaded_afresh(self):
        self.h.make_package(size_mib=3)
        with open(os.path.join(self.h.start_dir, self.h.package_name), "wb") as f:
            f.write(b"an older, corrupt client package")
        self.run_to_the_end()
        self.assert_installed_and_handed_over()
        self.assertGreaterEqual(self.package_requests(), 2)
        self.assertEqual(self.h.boxes(), [])

    def test_package_already_present_is_installed_without_download(self):
        package = self.h.make_package(size_mib=3)
        with open(package, "rb") as src, open(os.path.join(self.h.start_dir, self.h.package_name), "wb") as dst:
            dst.write(src.read())
        self.run_to_the_end()
        self.assert_installed_and_handed_over(compare_files=True)
        self.assertEqual(self.package_requests(), 0)

    def test_killed_mid_download_resumes_with_the_missing_chunks_only(self):
        package = self.h.make_package(size_mib=24)
        chunks = (os.path.getsize(package) + CHUNK - 1) // CHUNK
        table = self.h.kill_mid_download("/resource/client files/" + self.h.package_name)
        done = [i for i, b in enumerate(table) if b == 1]
        self.assertTrue(os.path.exists(os.path.join(self.h.start_dir, self.h.package_name + ".tmp")))
        before = len(self.h.primary.state.requests)
        self.run_to_the_end()
        self.assert_installed_and_handed_over(compare_files=True)
        fetched = {r for _, r in self.h.primary.state.requests[before:] if r.startswith("bytes=")}
        starts = {int(r[6:].split("-")[0]) // CHUNK for r in fetched}
        self.assertTrue(starts.isdisjoint(done), (sorted(starts), done))
        self.assertEqual(starts | set(done), set(range(chunks)))

    def test_escape_during_download_stops_and_keeps_the_partial_files(self):
        self.h.make_package(size_mib=16)
        # 16 MiB at 250 kB/s per connection: half a minute, so the key comes
        # well before the download could end, however slowly wintext starts.
        self.h.primary.state.set_fault("/resource/client files/" + self.h.package_name, "rate:250000")
        process = self.h.start()
        resume = os.path.join(self.h.start_dir, "DownloadFileflg.cfg")
        self.h.wait_for(lambda: os.path.exists(resume), what="the resume file")
        self.assertIsNotNone(self.window(key=0x1B), "no window took the key")  # VK_ESCAPE
        self.assertEqual(process.wait(timeout=60), 0)
        # First: a launch that ran on to the hand-off means the key never
        # closed the window, which would also explain missing partial files.
        self.assertIsNone(self.h.launcher_record())
        self.assertTrue(os.path.exists(resume))
        self.assertTrue(os.path.exists(os.path.join(self.h.start_dir, self.h.package_name + ".tmp")))

    def test_main_window_mid_download_shows_its_shape_bars_and_labels(self):
        self.h.make_package(size_mib=12)
        self.h.primary.state.set_fault("/resource/client files/" + self.h.package_name, "rate:600000")
        process = self.h.start()
        self.h.wait_for(lambda: os.path.exists(os.path.join(self.h.start_dir, "DownloadFileflg.cfg")),
                        what="the download")
        time.sleep(3)
        controls = self.window()
        pixels = self.h.screenshot("mid-download.png")
        # The download bar moves as whole chunks come in, seconds apart at this
        # rate: the later picture waits for the percentage to move from what
        # it was once the first picture had been taken.
        shown_at_first = self.window()[1038][3]
        seen = []

        def percent_moved():
            seen[:] = [self.window()]
            return seen[0] is None or seen[0][1038][3] != shown_at_first
        self.h.wait_for(percent_moved, timeout=60, what="the download percentage to move")
        later_controls = seen[0]
        self.assertIsNotNone(later_controls, "the window closed before the percentage moved")
        later = self.h.screenshot("mid-download-later.png")
        self.window(command=2)
        self.assertEqual(process.wait(timeout=60), 0)

        x0, y0, width, height = controls["window"]
        self.assertEqual((width, height), (945, 707))
        places = {1001: (167, 550, 378, 14), 1000: (167, 570, 378, 14), 1031: (142, 152, 668, 358),
                  1037: (550, 550, 156, 14), 1038: (550, 570, 156, 14), 1035: (167, 534, 378, 14)}
        for control, place in places.items():
            self.assertEqual(controls[control][2], place, control)
        self.assertEqual(controls[2][2][:2], (927, 234))
        self.assertEqual(controls[1032][2][:2], (829, 86))
        self.assertEqual(controls[1035][3], "微端下载中...")
        self.assertRegex(controls[1038][3], r"^\d+%$")
        percent = int(controls[1038][3][:-1])
        self.assertGreaterEqual(percent, 30)
        self.assertLess(percent, 100)
        self.assertEqual(controls[1033][2][2:], (0, 0))  # the start button has no size
        # The picture's magenta corners are holes: the screen behind shows there.
        self.assertNotEqual(pixels(x0 + 2, y0 + 2), (255, 0, 255))
        self.assertEqual(pixels(x0 + 2, y0 + 2), pixels(x0 - 5 if x0 >= 5 else x0 + width + 5, y0 + 2))
        # Nowhere in the window does the key colour show.
        keyed = [(x, y) for y in range(y0, y0 + height, 3) for x in range(x0, x0 + width)
                 if pixels(x, y) == (255, 0, 255)]
        self.assertEqual(keyed[:5], [])
        # The lower bar is filled from its left end, not beyond its position.
        bar_y = y0 + 570 + 7
        left = pixels(x0 + 167 + 2, bar_y)
        right = pixels(x0 + 167 + 376, bar_y)
        self.assertNotEqual(left, right)
        # Both bars moved between the two pictures.
        for control in (1001, 1000):
            x, y, w, _ = places[control]
            row = [(pixels(x0 + x + i, y0 + y + 7), later(x0 + x + i, y0 + y + 7)) for i in range(w)]
            self.assertTrue(any(a != b for a, b in row), f"bar {control} did not move")
        self.assertGreater(int(later_controls[1038][3][:-1]), percent)
        # Every label is drawn: its text stands out from the picture behind it,
        # and a percentage whose text changed changed on the screen too. A new
        # text repaints the spot behind the label first, so one picture may
        # fall between the two: the text shows in at least one of them.
        background = read_pixels(os.path.join(HERE, "..", "..", "res", "pictures", "background.png"))
        for control in (1035, 1037, 1038):
            x, y, w, h = places[control]
            area = [(i, j) for j in range(y, y + h) for i in range(x, x + w)]
            drawn = max(sum(1 for i, j in area if distance(picture(x0 + i, y0 + j), background(i, j)) > 60)
                        for picture in (pixels, later))
            self.assertGreater(drawn, 20, f"label {control} shows no text")
            if control != 1035 and controls[control][3] != later_controls[control][3]:
                self.assertTrue(any(pixels(x0 + i, y0 + j) != later(x0 + i, y0 + j) for i, j in area),
                                f"label {control} was not redrawn")

    def test_installed_uninstaller_removes_the_game(self):
        self.h.make_package(size_mib=2)
        self.run_to_the_end()
        folder = self.h.install_dir()
        self.h.wait_quiet()
        code, out = self.h.run_uninstaller()  # as the system's list of programs does
        self.assertEqual(code, 0, out)
        self.h.wait_for(lambda: any(text == "卸载完成" for _, text in self.h.box_texts()),
                        timeout=120, what="卸载完成")
        self.h.wait_quiet()
        self.assertFalse(os.path.exists(self.h.unix_path(folder)))
        self.assertFalse(os.path.exists(os.path.dirname(self.h.uninstaller_folder())))
        self.assertIsNone(self.h.uninstall_entry())


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
