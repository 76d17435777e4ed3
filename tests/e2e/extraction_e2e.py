#!/usr/bin/env python3
"""End-to-end tests of the extraction with the real plov_kesto_Varnel.exe
under Wine: deep trees, many entries, zip64 archives, a close during the
install, leftovers in the start folder, and the package held against other
programs from its first downloaded byte to the end of its extraction.

Usage: extraction_e2e.py --build BUILD_DIR [unittest arguments]"""
import io
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    CLOSE, INSTALL_FAILED, START, TITLE, UNINSTALLER, InstallTestCase, run_e2e, shortcut_paths,
    windows_path)

BUILD = None
IN_USE = "文件{}被其他程序占用,无法替换,请关闭该程序后重新运行程序"


class ExtractionTest(InstallTestCase):
    # ---- helpers -------------------------------------------------------------
    def serve_package(self, entries, stored=False):
        """Serves a package of the (name, bytes) entries with the game's
        launcher first and a manifest that matches it; returns its path."""
        return self.h.serve_entries([("Launcher.exe", self.launcher_bytes()), ("game/", None),
                                     *entries], stored)

    def installed(self, name, folder=None):
        """The unix path of an installed file (the install folder from the entry,
        unless given)."""
        return self.h.unix_path((folder or self.h.install_dir()) + name.replace("/", "\\"))

    def default_install_folder(self):
        return os.path.join(self.h.prefix, "drive_c", "CalvornWebGame", "brisk-kesto")

    def assert_installed_and_handed_off(self, out=""):
        self.h.wait_for(self.h.launcher_record, what="the launcher's record")
        self.assertIsNotNone(self.h.install_dir(), "no uninstall entry\n" + out)
        self.assertEqual(self.h.boxes(), [])

    def assert_nothing_placed(self):
        self.assertIsNone(self.h.uninstall_entry())
        self.assertEqual([p for p in shortcut_paths(self.h.prefix) if os.path.lexists(p)], [])
        self.assertIsNone(self.h.launcher_record())

    def many_entries(self):
        """10,000 entries of 1 KiB below a folder of a name new to this run,
        so a folder left by an earlier run never passes for this extraction."""
        top = "game/" + os.urandom(4).hex()
        return [(f"{top}/d{i % 100}/f{i}.bin", os.urandom(1024)) for i in range(10000)]

    def wait_for_the_extraction_to_begin(self, entries):
        first = os.path.join(self.default_install_folder(), entries[0][0])
        self.h.wait_for(lambda: os.path.exists(first), timeout=300, what="the extraction to begin")

    def cmd(self, *args):
        """Runs Wine's cmd with `args`; its exit code."""
        return subprocess.run([self.h.wine_run, "cmd", "/c", *args], env=self.h.environment(),
                              capture_output=True, timeout=60).returncode

    def assert_installed_files_are_the_entries_of(self, package_bytes):
        self.assertEqual(self.h.installed_differences(io.BytesIO(package_bytes)), [])

    def attrib(self, flags, path):
        subprocess.run([self.h.wine_run, "cmd", "/c", "attrib", *flags, windows_path(path)],
                       env=self.h.environment(), capture_output=True, check=True, timeout=60)

    # ---- tests ---------------------------------------------------------------
    def test_entries_thirty_folders_deep_install(self):
        deep = "game/" + "lv/" * 29 + "deep.txt"  # the whole path stays below 260 characters
        self.serve_package([(deep, b"deep"), ("game/after.txt", b"after")])
        code, out = self.h.run()
        self.assert_installed_and_handed_off(out)
        with open(self.installed(deep), "rb") as f:
            self.assertEqual(f.read(), b"deep")
        with open(self.installed("game/after.txt"), "rb") as f:
            self.assertEqual(f.read(), b"after")

    def test_thousands_of_entries_install_and_the_first_of_two_case_twins_wins(self):
        entries = [(f"game/d{i % 50}/f{i}.txt", b"%d" % i) for i in range(5000)]
        entries += [("game/Twin.txt", b"first"), ("game/TWIN.TXT", b"second")]
        self.serve_package(entries)
        code, out = self.h.run()
        self.assert_installed_and_handed_off(out)
        for i in (0, 2500, 4999):
            with open(self.installed(f"game/d{i % 50}/f{i}.txt"), "rb") as f:
                self.assertEqual(f.read(), b"%d" % i)
        twins = [n for n in os.listdir(self.installed("game")) if n.lower() == "twin.txt"]
        self.assertEqual(len(twins), 1)
        with open(os.path.join(self.installed("game"), twins[0]), "rb") as f:
            self.assertEqual(f.read(), b"first")

    def test_a_zip64_package_is_refused_with_the_install_failure_box(self):
        # Past 65,535 entries zip writers (Python's here, Info-ZIP's alike)
        # end the archive with zip64 records.
        entries = [(f"game/d{i % 100}/f{i}", b"") for i in range(65536)]
        package = self.serve_package(entries, stored=True)
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), timeout=300, what="the install failure box")
        self.assertEqual(self.h.box_texts(), [INSTALL_FAILED])
        self.h.window(TITLE, command=CLOSE)
        out = process.communicate(timeout=60)[0].decode("gbk", "replace")
        self.assertIn("[ERROR]:Package is a zip64 archive (over 65535 entries), not supported", out)
        self.assertFalse(os.path.exists(self.default_install_folder() + "/Launcher.exe"))
        self.assert_nothing_placed()
        self.assertTrue(os.path.exists(self.in_start_folder(self.h.package_name)))
        self.assertTrue(os.path.getsize(package) > 0)

    def test_a_close_during_the_install_stops_it_and_the_next_start_completes_it(self):
        entries = self.many_entries()
        self.serve_package(entries)
        process = self.h.start()
        self.wait_for_the_extraction_to_begin(entries)
        self.h.window(TITLE, command=CLOSE)
        out = process.communicate(timeout=60)[0].decode("gbk", "replace")
        self.assertIn("[NORMAL]:Extraction stopped by the close", out)
        self.assertNotIn("解压文件成功", out)
        self.assert_nothing_placed()
        # The extraction begins while the package downloads: the close leaves
        # the package, or its partial file, for the next start.
        kept = [name for name in (self.h.package_name, self.h.package_name + ".tmp")
                if os.path.exists(self.in_start_folder(name))]
        self.assertEqual(len(kept), 1, kept)
        self.assertFalse(os.path.exists(os.path.join(self.h.uninstaller_folder(), UNINSTALLER)))
        code, out = self.h.run(timeout=900)  # a loaded machine unpacks a few hundred files a second
        self.assert_installed_and_handed_off(out)
        self.assertEqual(self.h.launcher_starts(), 1)
        for name, data in (entries[0], entries[-1]):
            with open(self.installed(name), "rb") as f:
                self.assertEqual(f.read(), data)

    def test_read_only_and_hidden_leftovers_are_replaced(self):
        package = self.serve_package([("game/readme.txt", b"readme")])
        cases = {"package": self.h.package_name, "partial file": self.h.package_name + ".tmp"}
        for what, name in cases.items():
            leftover = self.in_start_folder(name)
            with open(leftover, "wb") as f:
                f.write(b"damaged leftover")
            self.attrib(["+r", "+h"], leftover)
            self.h.run()
            self.assert_installed_and_handed_off(what)
            self.assertFalse(os.path.exists(leftover), what + ": the hand-off deleted the package")
            with open(self.installed("game/readme.txt"), "rb") as f:
                self.assertEqual(f.read(), b"readme", what)
            os.remove(self.h.record)

    def attempt_changes(self, target, swap):
        """Runs, through Wine's cmd as another program, each change that would
        put other bytes under `target`'s name (`swap` a small archive beside
        it), yielding each one's name once it ran so the caller checks the
        target then; and checks that `swap` itself neither moved nor changed."""
        with open(swap, "rb") as f:
            swap_bytes = f.read()
        attempts = {
            "write over": ("copy", "/y", windows_path(swap), windows_path(target)),
            "delete": ("del", "/f", windows_path(target)),
            "rename away": ("move", "/y", windows_path(target), windows_path(swap + ".old")),
            "rename onto": ("move", "/y", windows_path(swap), windows_path(target)),
        }
        for what, args in attempts.items():
            self.cmd(*args)
            yield what
            self.assertFalse(os.path.exists(swap + ".old"), what)
            with open(swap, "rb") as f:
                self.assertEqual(f.read(), swap_bytes, what)

    def small_archive(self):
        swap = self.in_start_folder("swap.zip")
        with open(swap, "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))  # an empty archive
        return swap

    def wait_for_the_end(self, process, package_bytes):
        try:
            out = process.communicate(timeout=600)[0].decode("gbk", "replace")
        except subprocess.TimeoutExpired:
            process.kill()
            raise AssertionError(f"the program did not end; boxes: {self.h.box_texts()}")
        self.assert_installed_and_handed_off(out)
        self.assert_installed_files_are_the_entries_of(package_bytes)

    def test_the_checked_package_cannot_be_changed_until_it_is_unpacked(self):
        entries = self.many_entries()
        with open(self.serve_package(entries), "rb") as f:
            checked = f.read()
        package = self.in_start_folder(self.h.package_name)
        with open(package, "wb") as f:  # present in the start folder: no download
            f.write(checked)
        swap = self.small_archive()
        process = self.h.start()
        self.wait_for_the_extraction_to_begin(entries)
        for what in self.attempt_changes(package, swap):
            with open(package, "rb") as f:
                self.assertEqual(f.read(), checked, what)
        self.assertFalse(os.path.exists(os.path.join(self.default_install_folder(), entries[-1][0])),
                         "the extraction ended before the attempts")
        self.wait_for_the_end(process, checked)

    def test_the_partial_file_cannot_be_changed_while_it_downloads(self):
        served = self.serve_package([("game/data.bin", os.urandom(12 * 1024 * 1024))], stored=True)
        with open(served, "rb") as f:
            package_bytes = f.read()
        served_path = "/resource/client files/" + self.h.package_name
        self.h.primary.state.set_fault(served_path, "rate:500000")  # the attempts come mid-download
        partial = self.in_start_folder(self.h.package_name + ".tmp")
        resume = self.in_start_folder("DownloadFileflg.cfg")

        def first_chunk_in():
            if not os.path.exists(resume):
                return False
            with open(resume, "rb") as f:
                return f.read(1) == b"\x01"
        swap = self.small_archive()
        process = self.h.start()
        self.h.wait_for(first_chunk_in, timeout=120, what="the first chunk in the partial file")
        for what in self.attempt_changes(partial, swap):
            self.assertEqual(os.path.getsize(partial), len(package_bytes), what)
            with open(partial, "rb") as f:
                first = f.read(2 * 1024 * 1024)
            self.assertEqual(first, package_bytes[:2 * 1024 * 1024], what)
        self.assertTrue(os.path.exists(partial), "the download ended before the attempts")
        self.h.primary.state.set_fault(served_path, "")
        self.wait_for_the_end(process, package_bytes)

    def test_a_leftover_another_program_holds_open_is_named_in_a_box(self):
        self.serve_package([("game/readme.txt", b"readme")])
        leftover = self.in_start_folder(self.h.package_name)
        with open(leftover, "wb") as f:
            f.write(b"damaged leftover")
        holder = subprocess.Popen([self.h.wine_run, os.path.join(BUILD, "bin", "lock_holder.exe"),
                                   "--file", windows_path(leftover), "120"],
                                  env=self.h.environment(), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        process = None
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            process = self.h.start()
            self.h.wait_for(self.h.boxes, timeout=120, what="the box")
            # The watcher's log writes a "\" as "\\".
            named = IN_USE.format(windows_path(leftover)).replace("\\", "\\\\")
            self.assertEqual(self.h.box_texts(), [("ERROR!", named)])
            self.h.wait_for(lambda: (self.h.window(TITLE) or {}).get(START, (0, 0))[1],
                            timeout=60, what="Start enabled again")
            self.h.window(TITLE, command=CLOSE)
            out = process.communicate(timeout=60)[0].decode("gbk", "replace")
            self.assertIn("Leftover file cannot be replaced", out)
            # The hold outlasted the check's four retries; the file is then
            # known as held, so its removal is tried once, not waited for again.
            self.assertEqual([out.count(f"open retry {n} of 4") for n in (1, 2, 3, 4)], [1] * 4)
            self.assertEqual(out.count("given up"), 1, out)
            self.assertNotIn("delete retry", out)
            self.assert_nothing_placed()
        finally:
            for program in (holder, process):
                if program is not None and program.poll() is None:
                    program.kill()
                    program.wait()


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
