#!/usr/bin/env python3
"""End-to-end tests of the install that unpacks the package while it
downloads, for an unsigned release and for a signed one whose statement
carries a digest per chunk: the files installed equal the entries, a chunk
swapped on the way leaves nothing of the package that was not signed (and,
unsigned, an earlier install as it was), a damaged central directory writes
nothing, and a kill mid-way is mended by the next start. The real
plov_kesto_Varnel.exe under Wine and Xvfb, with the package server on
127.0.0.1.

Usage: streamed_install_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import random
import shutil
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (CHUNK, PACKAGE_FOLDER, START, STATUS, TITLE, InstallTestCase,  # noqa: E402
                              LiveOutput, run_e2e, windows_path)
import release_key  # noqa: E402  (the harness put tools/release/ on the path)

BUILD = None
KEY_ID = "operator-1"


def entries(seed, launcher, big_chunks=3):
    """A package's entries: files that span chunks, stored-size and deflated
    data, a folder entry, many small files; the bytes differ with `seed`."""
    rng = random.Random(seed)
    big = rng.randbytes(big_chunks * CHUNK + 12345)
    text = (b"line %d of the game's data\n" % seed) * 120000
    small = [(f"game/small/{i:03d}.txt", rng.randbytes(rng.randrange(1, 3000))) for i in range(150)]
    return [("Launcher.exe", launcher), ("game/", None), ("game/data/big.bin", big),
            ("game/data/text.txt", text)] + small


class StreamedCases:
    """The cases both kinds of release share; a class below names the kind."""
    STREAM_LINE = None  # the log line that says how the install streams

    def sign(self):
        """Signs the served package's manifest, for a signed release."""

    def package_path_served(self):
        return "/" + PACKAGE_FOLDER + "/" + self.h.package_name

    def serve(self, seed, big_chunks=3):
        path = self.h.serve_entries(entries(seed, self.launcher_bytes(), big_chunks))
        self.sign()
        return path

    def install_folders(self):
        """Install folders below the games folders, as they exist now."""
        return [os.path.join(games, "brisk-kesto") for games in self.games_folders()
                if os.path.isdir(os.path.join(games, "brisk-kesto"))
                and games != os.path.dirname(self.h.uninstaller_folder())]

    def files_now(self):
        """Every file below the install folders with its size and change time."""
        return {os.path.join(top, name): (os.stat(os.path.join(top, name)).st_size,
                                          os.stat(os.path.join(top, name)).st_mtime_ns)
                for folder in self.install_folders() for top, _, names in os.walk(folder)
                for name in names}

    def idle(self):
        controls = self.h.window(TITLE)
        return bool(controls) and controls[STATUS][3] == "请选择进入游戏" and controls[START][1]

    def refused_run(self):
        """Runs against a package whose chunk 1 is swapped on the way: the
        check's box, the idle window, the close. The program's output."""
        self.h.primary.state.set_fault(self.package_path_served(), "swap:1")
        process = self.h.start()
        self.h.wait_for(self.h.boxes, timeout=180, what="the verification box")
        self.assertEqual(self.h.box_texts(), [("ERROR!", "文件验证错误")])
        self.h.wait_for(self.idle, what="the idle status with Start enabled")
        self.h.window(TITLE, command=2)
        out, _ = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0)
        return out.decode("gbk", "replace")

    def test_files_installed_while_downloading_equal_the_entries(self):
        self.serve(1)
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertIn(self.STREAM_LINE, out)
        self.assertEqual(self.h.boxes(), [])
        self.assertIsNotNone(self.h.wait_for_launcher_record(), "Launcher.exe was not started")
        self.assertEqual(self.h.installed_differences(), [])
        # The end record's chunk is asked for first: one of the two units'
        # first requests, which race.
        size = os.path.getsize(self.h.package_path)
        ranges = [r for _, r in self.h.primary.state.requests if r and r.startswith("bytes=")]
        self.assertIn(f"bytes={(size - 1) // CHUNK * CHUNK}-{size - 1}", ranges[:2])

    def test_a_damaged_central_directory_writes_nothing(self):
        path = self.h.serve_entries(entries(5, self.launcher_bytes()))
        with open(path, "r+b") as f:
            data = f.read()
            # The first directory record's packed size: past 2 GiB.
            record = data.index(b"PK\x01\x02")
            f.seek(record + 20)
            f.write(struct.pack("<I", 0x90000000))
        self.h.write_manifest(self.h.served, PACKAGE_FOLDER)  # the manifest of the damaged package
        self.sign()
        before = self.files_now()  # an earlier test's install may lie there
        process = self.h.start()
        self.h.wait_for(self.h.boxes, timeout=180, what="the install-failure box")
        self.assertEqual(self.h.box_texts(), [("WARNING!", "游戏安装失败,请检查磁盘空间后重新运行程序")])
        self.h.window(TITLE, command=2)
        out, _ = process.communicate(timeout=60)
        self.assertIn("Package entry size unusable", out.decode("gbk", "replace"))
        self.assertEqual(self.files_now(), before)

    # A paced server, so that a kill drawn within the download lands in it:
    # each of the two units' connections at 400 kB/s, the package 9 chunks.
    PACED = "rate:400000"
    KILL_PACKAGE_CHUNKS = 8  # of the big entry

    def at_a_random_chunk(self, live, rng, chunks):
        """A kill once a random count of chunks is in the file."""
        done = rng.randrange(2, chunks)
        self.h.wait_for(lambda: self.h.chunks_saved() >= done, timeout=180,
                        what=f"{done} finished chunks")

    def while_entries_are_written(self, live, rng, chunks):
        """A kill drawn within the walk's writing: chunk 0 (the first entries)
        in the file and the stream begun, then up to 8 s more."""
        live.wait_for(self.STREAM_LINE)
        self.h.wait_for(lambda: self.h.chunks_saved() >= 2, timeout=180,
                        what="the end record's chunk and chunk 0 in the file")
        time.sleep(rng.uniform(0.0, 8.0))

    def after_a_refused_chunk(self, live, rng, chunks):
        """A kill drawn after chunk 1 failed its digest, the download going on."""
        live.wait_for("Package chunk 1 does not match its digest in the release statement")
        time.sleep(rng.uniform(0.0, 4.0))

    # The kill rounds: (what, the server's fault, when the kill comes).
    KILL_ROUNDS = [("at a random chunk", PACED, at_a_random_chunk)]

    def test_a_kill_while_unpacking_then_a_start_installs_the_right_bytes(self):
        for round_number, (what, fault, moment) in enumerate(self.KILL_ROUNDS):
            seed = random.randrange(1 << 32)
            print(f"kill round {round_number} ({what}): seed {seed}", file=sys.stderr)
            with self.subTest(round=round_number, what=what, seed=seed):
                self.kill_round(seed, fault, moment)

    def kill_round(self, seed, fault, moment):
        """Starts the program against the paced package of `seed`, kills all
        its processes at `moment`, then a start with the server normal
        installs exactly the entries and hands over."""
        self.serve(seed, self.KILL_PACKAGE_CHUNKS)
        chunks = (os.path.getsize(self.h.package_path) + CHUNK - 1) // CHUNK
        self.h.primary.state.set_fault(self.package_path_served(), fault)
        live = LiveOutput(self.h.start())
        moment(self, live, random.Random(seed), chunks)
        self.h.kill_program()
        live.finish()
        self.assertLess(self.h.chunks_saved(), chunks, "the kill came after the download:\n" + live.text())
        self.h.primary.state.set_fault(self.package_path_served(), "")
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertIsNotNone(self.h.wait_for_launcher_record(), "Launcher.exe was not started\n" + out)
        self.assertEqual(self.h.installed_differences(), [], out)
        # Besides the entries, only the uninstall shortcut the install makes.
        self.assertEqual(self.h.installed_extras(), ["game/卸载Quorrin.lnk"], out)
        self.h.wait_quiet()


class UnsignedStreamedInstallTest(StreamedCases, InstallTestCase):
    STREAM_LINE = "Unpacking as the package arrives, into a new install folder"

    def test_a_swapped_chunk_refuses_the_package_and_leaves_none_of_it(self):
        self.serve(2)
        text = self.refused_run()
        self.assertIn(self.STREAM_LINE, text)
        self.assertEqual(self.install_folders(), [])
        self.assertIsNone(self.h.uninstall_entry())

    def test_a_swapped_chunk_leaves_an_earlier_install_as_it_was(self):
        earlier = os.path.join(self.h.work, "earlier.zip")
        shutil.copy(self.serve(3), earlier)
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.h.wait_quiet()
        folder = self.h.unix_path(self.h.install_dir())
        self.serve(4)  # the same names, other bytes
        text = self.refused_run()
        self.assertNotIn(self.STREAM_LINE, text)
        self.assertEqual(self.h.installed_differences(earlier), [])
        self.assertTrue(os.path.isdir(folder))


class SignedStreamedInstallTest(StreamedCases, InstallTestCase):
    """A signed release whose statement carries a digest per chunk: each
    chunk is checked before the walk uses it, straight into the install
    folder."""
    STREAM_LINE = "Unpacking as the package arrives, each chunk checked"

    def setUp(self):
        super().setUp()
        keys = os.path.join(self.h.work, "keys")
        os.makedirs(keys, exist_ok=True)
        keys_file = os.path.join(keys, "trusted-keys.txt")
        self.key = os.path.join(keys, "operator.pem")
        release_key.main(["--id", KEY_ID, "--out", self.key, "--keys-file", keys_file])
        self.h.extra_env = {"VARNEL_RELEASE_KEYS": windows_path(keys_file)}

    def sign(self):
        self.h.write_manifest(self.h.served, PACKAGE_FOLDER, sign=(self.key, KEY_ID))

    KILL_ROUNDS = StreamedCases.KILL_ROUNDS + [
        ("while entries are written", StreamedCases.PACED, StreamedCases.while_entries_are_written)] * 3 + [
        ("after a refused chunk", "swap:1+" + StreamedCases.PACED, StreamedCases.after_a_refused_chunk)]

    def test_a_swapped_chunk_is_refused_before_any_of_its_bytes_is_written(self):
        self.serve(8)
        text = self.refused_run()
        self.assertIn(self.STREAM_LINE, text)
        self.assertIn("Package chunk 1 does not match its digest in the release statement", text)
        # Every file written is whole and equals its entry; the entries from
        # the swapped chunk on have none.
        folders = self.install_folders()
        self.assertEqual(len(folders), 1)
        differences = self.h.installed_differences(folder=folders[0])
        self.assertIn(("game/data/big.bin", "missing"), differences)
        self.assertEqual([d for d in differences if d[1] != "missing"], [])
        self.assertIsNone(self.h.uninstall_entry())


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
