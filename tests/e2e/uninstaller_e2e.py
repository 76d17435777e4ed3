#!/usr/bin/env python3
"""End-to-end tests of the uninstaller with the real plov_kesto_Varnel.exe
under Wine: its place under Program Files, an install that cannot place it
or a shortcut, the temp copy's folder swapped or held, and removals killed
at random moments that the entry's uninstaller always finishes.

Usage: uninstaller_e2e.py --build BUILD_DIR [unittest arguments]"""
import glob
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    CLOSE, INSTALL_FAILED, TITLE, UNINSTALLER, InstallTestCase, remove_path, run_e2e,
    shortcut_paths)

BUILD = None
QUESTION = ("卸载程序", "确定卸载游戏？")
DONE = ("卸载程序", "卸载完成")
RETRY = ("卸载程序", "卸载失败，请重试？")
# A game of this many small files: its removal takes seconds under Wine, so
# kills land in the midst of it.
MANY_FILES = 3000
KILL_ROUNDS = 4


class UninstallerTest(InstallTestCase):
    # ---- helpers -------------------------------------------------------------
    def serve_game(self, entries=None):
        """Serves a package: the demo launcher, game/readme.txt and `entries`."""
        self.h.serve_entries([("Launcher.exe", self.launcher_bytes()), ("game/", None),
                              ("game/readme.txt", b"readme")] + (entries or []))

    def install(self, entries=None):
        """Serves the game and runs the launch to its end."""
        self.serve_game(entries)
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.h.wait_quiet()

    def install_failing(self):
        """Serves the game and runs a launch whose install fails: the
        install-failure box, then the window closed."""
        self.serve_game()
        before = len(self.h.boxes())
        process = self.h.start()
        self.h.wait_for(lambda: len(self.h.boxes()) > before, timeout=180, what="a box")
        self.assertEqual(self.h.box_texts()[before:], [INSTALL_FAILED])
        self.h.window(TITLE, command=CLOSE)
        process.communicate(timeout=60)
        self.h.wait_quiet()

    def shortcuts_left(self):
        """The desktop shortcut and the start-menu group, when there (a file
        in the group's place is no group)."""
        return [link for link in shortcut_paths(self.h.prefix)
                if os.path.isdir(link) or (link.endswith(".lnk") and os.path.lexists(link))]

    def assert_nothing_registered(self):
        self.assertIsNone(self.h.uninstall_entry())
        self.assertEqual(self.shortcuts_left(), [])
        self.assertIsNone(self.h.launcher_record())

    def assert_nothing_of_the_game_left(self, folder):
        self.assertFalse(os.path.exists(self.h.unix_path(folder)), folder)
        self.assertFalse(os.path.exists(self.h.uninstaller_folder()))
        self.assertIsNone(self.h.uninstall_entry())
        self.assertEqual(self.shortcuts_left(), [])

    def temp_copy_folders(self):
        """The temp copy's folders stage A made, as Unix paths."""
        users = os.path.join(self.h.prefix, "drive_c", "users")
        return sorted(p for p in glob.glob(os.path.join(users, "*", "AppData", "Local", "Temp",
                                                        "brisk-kestoUninstall.*"))
                      + glob.glob(os.path.join(users, "*", "Temp", "brisk-kestoUninstall.*"))
                      if os.path.isdir(p))

    def windows_name(self, unix):
        """The Windows path of a file in the prefix's drive C."""
        drive_c = os.path.join(self.h.prefix, "drive_c")
        return "C:\\" + os.path.relpath(unix, drive_c).replace("/", "\\")

    def cmd(self, *args):
        """Runs Wine's cmd with `args` (a Wine process: it meets the program's
        holds, which a Unix rename would not); its exit code (Wine's cmd
        answers 0 for a failed ren: look at the files)."""
        return subprocess.run([self.h.wine_run, "cmd", "/c", *args], env=self.h.environment(),
                              capture_output=True, timeout=60).returncode

    def start_uninstall_paused_at(self, point):
        """Starts the entry's uninstaller with the test build's pause at
        `point`; returns the pause file (delete it to go on) and the process."""
        pause = os.path.join(self.h.work, "pause")
        with open(pause, "w") as f:
            f.write("held")
        self.addCleanup(remove_path, pause)  # a failing test lets the program go on
        for folder in self.temp_copy_folders():  # earlier runs' (stage B leaves its own)
            remove_path(folder)
        self.h.extra_env = {"VARNEL_TEST_PAUSE_AT": point,
                            "VARNEL_TEST_PAUSE_FILE": "Z:" + pause.replace("/", "\\")}
        program, arguments, folder = self.h.uninstall_command()
        process = self.h.start(arguments, cwd=folder, exe=program)
        self.h.wait_for(lambda: self.temp_copy_folders(), timeout=60, what="the temp copy's folder")
        return pause, process

    def kill_the_program(self):
        self.h.kill_program()

    # ---- the install ---------------------------------------------------------
    def test_the_uninstaller_lies_under_program_files_and_the_entry_names_it_quoted(self):
        self.install()
        entry = self.h.uninstall_entry()
        uninstaller = self.h.uninstaller()
        self.assertEqual(entry["UninstallString"], ("REG_SZ", f'"{uninstaller}" uninstall'))
        self.assertTrue(os.path.samefile(self.h.unix_path(uninstaller),
                                         os.path.join(self.h.uninstaller_folder(), UNINSTALLER)))
        with open(os.path.join(self.h.programs, "plov_kesto_Varnel.exe"), "rb") as f:
            program = f.read()
        with open(self.h.unix_path(uninstaller), "rb") as f:
            self.assertEqual(f.read(), program)
        self.assertFalse(os.path.exists(self.h.unix_path(self.h.install_dir() + "game\\" + UNINSTALLER)))

    def test_an_uninstaller_or_shortcut_that_cannot_be_placed_fails_the_install(self):
        games = os.path.dirname(self.h.uninstaller_folder())
        group = [p for p in shortcut_paths(self.h.prefix) if p.endswith("Quorrin")][0]

        def world_writable():
            os.makedirs(self.h.uninstaller_folder())
            os.chmod(self.h.uninstaller_folder(), 0o777)  # Wine lists Everyone: full control
        cases = {
            "a file in the games folder's place": lambda: open(games, "w").close(),
            "an uninstaller folder anyone may change": world_writable,
            "a file in the start-menu group's place": lambda: open(group, "w").close(),
        }
        for what, obstruct in cases.items():
            with self.subTest(what):
                obstruct()
                try:
                    self.install_failing()
                    self.assert_nothing_registered()
                finally:
                    remove_path(games)
                    remove_path(group)

    # ---- the temp copy's folder ----------------------------------------------
    def test_a_temp_copy_folder_swapped_before_its_hold_is_refused_and_nothing_runs_from_it(self):
        self.install()
        folder = self.h.install_dir()
        starts = self.h.launcher_starts()  # the hand-off's
        pause, process = self.start_uninstall_paused_at("temp-folder-made")
        made = self.temp_copy_folders()[0]
        # Not held yet: the user may rename it and put a folder of his own
        # in its place, with a program under the copy's name that anyone may
        # change (Wine lists it so; on Windows the user would own it).
        away = made + "-away"
        self.addCleanup(remove_path, away)
        self.cmd("ren", self.windows_name(made), os.path.basename(away))
        self.assertTrue(os.path.isdir(away), "the folder could not be renamed before its hold")
        os.makedirs(made)
        shutil.copy(os.path.join(self.h.programs, "Launcher.exe"), os.path.join(made, UNINSTALLER))
        os.chmod(made, 0o777)
        os.remove(pause)
        process.communicate(timeout=120)
        self.h.wait_quiet()
        self.assertEqual(self.h.box_texts()[-1], RETRY)
        self.assertIn(QUESTION, self.h.box_texts())
        self.assertEqual(self.h.launcher_starts(), starts, "a program in the swapped folder was started")
        self.assertEqual(self.h.install_dir(), folder)
        self.assertTrue(os.path.isfile(self.h.unix_path(folder + "Launcher.exe")))

    def test_a_held_temp_copy_folder_cannot_be_renamed_and_the_uninstall_goes_on(self):
        self.install()
        folder = self.h.install_dir()
        pause, process = self.start_uninstall_paused_at("temp-folder-held")
        held = self.temp_copy_folders()[0]
        away = held + "-away"
        self.addCleanup(remove_path, away)
        self.cmd("ren", self.windows_name(held), os.path.basename(away))
        self.assertTrue(os.path.isdir(held), "the held folder was renamed")
        self.assertFalse(os.path.exists(away))
        os.remove(pause)
        process.communicate(timeout=120)
        self.h.wait_for(lambda: DONE in self.h.box_texts(), what="卸载完成")
        self.h.wait_quiet()
        self.assert_nothing_of_the_game_left(folder)

    # ---- removals cut short --------------------------------------------------
    def start_uninstall_and_confirm(self):
        """Starts the entry's command; returns once the confirmation was answered."""
        questions = self.h.box_texts().count(QUESTION)
        program, arguments, cwd = self.h.uninstall_command()
        self.h.start(arguments, cwd=cwd, exe=program)
        self.h.wait_for(lambda: self.h.box_texts().count(QUESTION) > questions,
                        what="the confirmation")

    def finish_with_the_entry(self):
        """Runs the entry's command to 卸载完成."""
        done = self.h.box_texts().count(DONE)
        code, out = self.h.run_uninstaller()
        self.assertEqual(code, 0, out)
        self.h.wait_for(lambda: self.h.box_texts().count(DONE) > done, what="卸载完成")
        self.h.wait_quiet()

    def test_an_uninstall_killed_at_random_moments_is_always_finished_by_the_entry(self):
        files = [(f"game/data/{i // 100:02d}/{i:04d}.dat", b"%d" % i) for i in range(MANY_FILES)]
        # How long a whole removal takes here, from the confirmation on: the
        # kills are drawn within it.
        self.install(files)
        folder = self.h.install_dir()
        began = time.monotonic()
        self.start_uninstall_and_confirm()
        self.h.wait_for(lambda: DONE in self.h.box_texts(), what="卸载完成")
        removal = time.monotonic() - began
        self.h.wait_quiet()
        self.assert_nothing_of_the_game_left(folder)
        moments = random.Random(20270103)
        cut_short = 0
        for round_number in range(KILL_ROUNDS):
            with self.subTest(round=round_number):
                self.install(files)
                folder = self.h.install_dir()
                self.assertIsNotNone(folder, "no uninstall entry after the install")
                self.start_uninstall_and_confirm()
                time.sleep(moments.uniform(0.0, removal))
                self.kill_the_program()
                if self.h.uninstall_entry() is not None:
                    # The entry starts a working uninstaller, which finishes.
                    cut_short += 1
                    uninstaller = self.h.unix_path(self.h.uninstaller())
                    self.assertTrue(os.path.isfile(uninstaller), uninstaller)
                    self.finish_with_the_entry()
                self.assert_nothing_of_the_game_left(folder)
        self.assertGreater(cut_short, 0, f"no kill landed within a removal of {removal:.1f} s")

if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
