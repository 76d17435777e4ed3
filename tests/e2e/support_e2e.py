#!/usr/bin/env python3
"""End-to-end tests of what support gets from a player's machine: the real
plov_kesto_Varnel.exe under Wine leaves a log file per run in
%LOCALAPPDATA%\\brisk-kesto\\logs\\ (UTF-8 with a byte-order mark, the same
lines as its standard output, the first ones saying what the run had to work
with and the last one how it ended), keeps the 10 newest, and runs on when
the folder cannot be made; a crash leaves a minidump and a last line that
names the exception.

Usage: support_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import InstallTestCase, run_e2e, windows_path  # noqa: E402

BUILD = None
BOM = b"\xef\xbb\xbf"


class SupportTest(InstallTestCase):
    # ---- helpers -------------------------------------------------------------
    def run_logged(self, **kwargs):
        """Runs the program to its end; (exit code, stdout lines, the run's log
        file's lines, the run's new dumps)."""
        logs_before, dumps_before = self.h.run_files(".log"), self.h.run_files(".dmp")
        code, out = self.h.run(**kwargs)
        new_logs = sorted(self.h.run_files(".log") - logs_before)
        self.assertEqual(len(new_logs), 1, f"new log files: {new_logs}\n{out}")
        with open(new_logs[0], "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(BOM), data[:16])
        lines = data[len(BOM):].decode("utf-8").split("\r\n")
        self.assertEqual(lines[-1], "")  # every line ends with CR LF
        return code, out.splitlines(), lines[:-1], sorted(self.h.run_files(".dmp") - dumps_before)

    @staticmethod
    def texts(lines):
        """The lines without their time ("hh:mm:ss ")."""
        return [line[9:] for line in lines]

    def serve_package(self):
        self.h.serve_entries([("Launcher.exe", self.launcher_bytes()), ("game/", None),
                              ("game/说明.txt", "中文".encode("utf-8"))])

    # ---- the log file --------------------------------------------------------
    def test_a_launch_logs_to_a_file_what_support_needs(self):
        self.serve_package()
        code, out, log, _ = self.run_logged()
        self.assertEqual(code, 0)
        self.assertEqual(self.texts(log), self.texts(out))  # the same lines as standard output
        first = self.texts(log[:9])
        self.assertRegex(first[0], r"^\[NORMAL\]:Varnel \d+\.\d+\.\d+, launch, process \d+$")
        expected_starts = [
            "[NORMAL]:Log file : C:\\users\\",
            "[NORMAL]:Signature : none",  # the test build is not signed
            "[NORMAL]:Release keys : none, releases unsigned",
            "[NORMAL]:Windows : ",
            "[NORMAL]:System code page : 936",
            "[NORMAL]:Start folder : " + windows_path(self.h.start_dir),
            "[NORMAL]:Install folder : C:\\CalvornWebGame\\brisk-kesto\\ (",
            "[NORMAL]:Servers : primary " + self.h.url(self.h.primary) + ", fallback " +
            self.h.url(self.h.fallback) + ", login page ",
        ]
        for line, start in zip(first[1:], expected_starts):
            self.assertTrue(line.startswith(start), (line, start))
        self.assertEqual(self.texts(log)[-1], "[NORMAL]:Run ended : handed off to the game's launcher")
        # Chinese reaches the file as itself (UTF-8), not as code-page bytes.
        self.assertTrue(any("解压文件成功" in line for line in log))

    def test_both_uninstall_stages_log_how_they_ended(self):
        self.serve_package()
        self.assertEqual(self.run_logged()[0], 0)
        self.h.wait_quiet()
        logs_before = self.h.run_files(".log")
        program, arguments, program_folder = self.h.uninstall_command()
        code, _, stage_a, _ = self.run_logged(args=arguments, exe=program, cwd=program_folder)
        self.assertEqual(code, 0)
        self.h.wait_for(lambda: any(text == "卸载完成" for _, text in self.h.box_texts()),
                        timeout=120, what="卸载完成")
        self.h.wait_quiet()
        self.assertRegex(self.texts(stage_a)[0], r"^\[NORMAL\]:Varnel .*, uninstall, process ")
        self.assertEqual(self.texts(stage_a)[-1], "[NORMAL]:Run ended : uninstall stage A: handed "
                         "over to the temp copy, last box \"确定卸载游戏？\"")
        stage_b = [self.read_log(path) for path in self.h.run_files(".log") - logs_before]
        stage_b = [lines for lines in stage_b if lines != stage_a]
        self.assertEqual(len(stage_b), 1, stage_b)
        self.assertEqual(self.texts(stage_b[0])[-1], "[NORMAL]:Run ended : uninstall stage B: the "
                         "game removed, last box \"卸载完成\"")

    def read_log(self, path):
        with open(path, "rb") as f:
            return f.read()[len(BOM):].decode("utf-8").split("\r\n")[:-1]

    def test_only_the_ten_newest_logs_are_kept(self):
        self.serve_package()
        os.makedirs(self.h.logs_folder(), exist_ok=True)
        for old in self.h.run_files(".log"):
            os.remove(old)
        olds = [os.path.join(self.h.logs_folder(), f"200001{day:02}-120000-1.log") for day in range(1, 13)]
        for old in olds:
            with open(old, "wb") as f:
                f.write(BOM + b"an old run\r\n")
        self.assertEqual(self.run_logged()[0], 0)
        kept = sorted(self.h.run_files(".log"))
        self.assertEqual(len(kept), 10, kept)
        self.assertEqual(kept[:9], olds[-9:])  # the oldest three went

    def test_a_log_folder_that_cannot_be_made_does_not_stop_the_launch(self):
        self.serve_package()
        blocker = os.path.join(self.h.local_app_data(), "brisk-kesto")
        moved = blocker + ".moved-by-test"
        if os.path.isdir(blocker):
            os.rename(blocker, moved)
        try:
            with open(blocker, "wb") as f:  # a file where the folder must go
                f.write(b"not a folder")
            code, out = self.h.run()
            self.assertEqual(code, 0, out)
            self.assertIn("Log file : none", out)
            self.assertIn("Run ended : handed off to the game's launcher", out)
            self.assertIsNotNone(self.h.wait_for_launcher_record())
        finally:
            os.remove(blocker)
            if os.path.isdir(moved):
                os.rename(moved, blocker)

    def test_a_linked_log_folder_is_never_written_or_pruned(self):
        """Either level of the log folder a symbolic link (Wine shows it as a
        linked folder) to a folder of files named like old logs, more than
        the folder keeps: none is deleted or changed, no log is made there,
        standard output says why, and the launch installs."""
        self.serve_package()
        product = os.path.join(self.h.local_app_data(), "brisk-kesto")
        for level in ("logs", "brisk-kesto"):
            with self.subTest(level=level):
                decoy = os.path.join(self.h.work, "decoy-" + level)
                target = os.path.join(decoy, "logs") if level == "brisk-kesto" else decoy
                os.makedirs(target)
                olds = {f"200001{day:02}-120000-1.{kind}": f"old run {day}".encode()
                        for day in range(1, 13) for kind in ("log", "dmp")}
                for name, data in olds.items():
                    with open(os.path.join(target, name), "wb") as f:
                        f.write(data)
                link = product if level == "brisk-kesto" else os.path.join(product, "logs")
                moved = link + ".moved-by-test"
                if os.path.lexists(link):
                    os.rename(link, moved)
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.symlink(decoy, link)
                try:
                    code, out = self.h.run()
                    self.assertEqual(sorted(os.listdir(target)), sorted(olds))
                    for name, data in olds.items():
                        with open(os.path.join(target, name), "rb") as f:
                            self.assertEqual(f.read(), data, name)
                    self.assertEqual(code, 0, out)
                    self.assertIn("Log file : none", out)
                    self.assertIn("Log folder is a link, no log file written : ", out)
                    self.assertIn("Run ended : handed off to the game's launcher", out)
                finally:
                    os.remove(link)
                    if os.path.lexists(moved):
                        os.rename(moved, link)
                self.h.wait_quiet()

    # ---- the crash report ----------------------------------------------------
    def test_a_crash_on_a_worker_thread_leaves_a_dump_and_names_the_exception(self):
        cases = [  # the fault asked for, the log's last line
            ("access-violation",
             r"^\[ERROR\]:Crash : exception 0xC0000005 at plov_kesto_Varnel\.exe\+0x[0-9a-f]+, "),
            # as the unhandled exception it is (raised by the system's RaiseException
            # for the runtime), or through the C++ runtime's terminate
            ("cpp-exception", r"^\[ERROR\]:Crash : exception 0x20474343 \(C\+\+ exception"
                              r"( test fault)?\) at \S+\.(exe|dll)\+0x[0-9a-f]+, "),
        ]
        self.serve_package()
        for fault, last_line in cases:
            with self.subTest(fault=fault):
                self.h.extra_env = {"VARNEL_TEST_FAULT": fault}
                code, _, log, dumps = self.run_logged(timeout=120)
                self.assertNotEqual(code, 0)
                self.assertRegex(self.texts(log)[-1], last_line)
                self.assertEqual(len(dumps), 1, dumps)
                self.assertTrue(log[-1].endswith("\\" + os.path.basename(dumps[0])), log[-1])
                with open(dumps[0], "rb") as f:
                    self.assertEqual(f.read(4), b"MDMP")
                self.assertIsNone(self.h.launcher_record())

    def test_a_crash_dump_holds_no_session_of_the_player(self):
        # The logged-in page's address carries the player's session; the web
        # page control holds it from its completion to the hand-off.
        session = "varnel-session-7c41d09e"
        self.serve_package()
        self.h.extra_env = {"VARNEL_TEST_FAULT": "access-violation",
                            "VARNEL_TEST_COMPLETED_PAGE": "http://127.0.0.1/DeDerar.azav?session=" + session}
        code, _, log, dumps = self.run_logged(timeout=120)
        self.assertNotEqual(code, 0)
        self.assertEqual(len(dumps), 1, dumps)
        with open(dumps[0], "rb") as f:
            dump = f.read()
        self.assertEqual(dump[:4], b"MDMP")
        for form in ("ascii", "utf-16-le"):
            self.assertFalse(session.encode(form) in dump, f"the session in {form} in {dumps[0]}")
        self.assertFalse(any(session in line for line in log))


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
