#!/usr/bin/env python3
"""End-to-end tests of the package check with the real plov_kesto_Varnel.exe
under Wine: it runs beside the window, whose status line says so, and a close
during it ends the program at once; the package stays for the next start,
which checks and installs it. Both packages are checked so: the one this run
downloaded and one found complete in the start folder.

The test build's VARNEL_TEST_HASH_PAUSE_MS pauses the hashing after each
2 MiB block (the in-flight hashing too, which so falls behind the download),
so that the check of the package below lasts well beyond any close.

Usage: package_check_e2e.py --build BUILD_DIR [unittest arguments]"""
import hashlib
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    CLOSE, STATUS, TITLE, InstallTestCase, LiveOutput, run_e2e, shortcut_paths)

BUILD = None
CHECKING = "微端校验中..."
PAUSE_MS = 300
# 80 blocks: the pauses alone make the whole check last 24 s, and the tail the
# in-flight hashing leaves after the download more than half of that.
SIZE_MIB = 160
# A close ends the program in a few seconds under Wine (hiding the window
# takes it two); only a close that waits for the check takes longer.
CLOSE_BOUND_S = 10
VK_ESCAPE = 0x1B


def file_md5(path):
    digest = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class PackageCheckTest(InstallTestCase):
    def package_in_start_folder(self):
        return self.in_start_folder(self.h.package_name)

    def close_during_the_check(self, close):
        """Starts the program with slowed hashing, closes it through `close`
        once the check runs and the status line says so; the run's output."""
        self.h.extra_env = {"VARNEL_TEST_HASH_PAUSE_MS": str(PAUSE_MS)}
        process = self.h.start()
        live = LiveOutput(process)
        try:
            live.wait_for("[NORMAL]:Package check started : ", timeout=300)
            controls = self.h.window(TITLE)
            self.assertIsNotNone(controls, "no window while the check runs\n" + live.text())
            self.assertEqual(controls[STATUS][3], CHECKING)
            asked = time.monotonic()
            close()
            code = live.finish(timeout=120)
            took = time.monotonic() - asked
        finally:
            if process.poll() is None:  # a failure above: the next test needs the lock
                process.kill()
                process.wait()
        out = live.text()
        self.assertEqual(code, 0, out)
        self.assertLess(took, CLOSE_BOUND_S, "the close waited for the check\n" + out)
        self.assertIn("Run ended : closed by the player while checking the package", out)
        # Nothing done because of the close: no verdict, no install, no box.
        self.assertNotIn("Package refused", out)
        self.assertEqual(self.h.boxes(), [])
        self.assertIsNone(self.h.uninstall_entry())
        self.assertEqual([p for p in shortcut_paths(self.h.prefix) if os.path.lexists(p)], [])
        self.assertIsNone(self.h.launcher_record())
        self.assertEqual(file_md5(self.package_in_start_folder()), file_md5(self.h.package_path))
        return out

    def assert_next_start_checks_and_installs(self):
        self.h.extra_env = {}
        ranges_before = self.ranges_asked()
        code, out = self.h.run(timeout=600)
        self.assertEqual(code, 0, out)
        self.assertIn("[NORMAL]:Package check started : ", out)
        self.assertEqual(self.ranges_asked(), ranges_before, "the checked package was downloaded again")
        self.assertIsNotNone(self.h.wait_for_launcher_record(), "Launcher.exe was not started\n" + out)
        self.assertEqual(self.h.installed_differences(), [])
        self.assertEqual(self.h.boxes(), [])
        self.assertFalse(os.path.exists(self.in_start_folder("DownloadFileflg.cfg")))

    def ranges_asked(self):
        return sum(r.startswith("bytes=") for _, r in self.h.primary.state.requests)

    def test_a_close_during_the_check_of_the_downloaded_package_ends_the_program(self):
        self.h.make_package(size_mib=SIZE_MIB)
        self.close_during_the_check(lambda: self.h.window(TITLE, command=CLOSE))
        # Left as a close mid-download leaves it: whole, renamed, with its table.
        self.assertFalse(os.path.exists(self.package_in_start_folder() + ".tmp"))
        self.assertTrue(os.path.exists(self.in_start_folder("DownloadFileflg.cfg")))
        self.assert_next_start_checks_and_installs()

    def test_a_close_during_the_check_of_a_package_found_in_the_start_folder_ends_the_program(self):
        shutil.copy(self.h.make_package(size_mib=SIZE_MIB), self.h.start_dir)
        self.close_during_the_check(lambda: self.h.window(TITLE, key=VK_ESCAPE))
        self.assertEqual(self.ranges_asked(), 0)
        self.assert_next_start_checks_and_installs()


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
