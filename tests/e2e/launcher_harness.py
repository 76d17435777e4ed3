"""Runs the real plov_kesto_Varnel.exe under Wine for end-to-end tests and
the demo: package servers on 127.0.0.1, the message-box watcher, the demo
game launcher's record, the registry and the install folder.

Everything a run leaves behind (install folder, the uninstaller's folder
under Program Files, shortcuts, uninstall entry) is found through the
uninstall entry and removed by cleanup()."""
import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "tools", "release"), os.path.join(HERE, "..", "helpers")]
import make_package  # noqa: E402
import package_server  # noqa: E402
import release_key  # noqa: E402

UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Calvorn"
# The highest signed release installed (a lower one is a rollback).
RELEASE_KEY = r"HKLM\SOFTWARE\Calvorn\brisk-kesto"
LOGIN_PAGE = b"<html><head><title>Quorrin</title></head><body>login</body></html>"
# The main window as the tests see it: its title, control ids, the close
# command and the idle status; the package's folder on the servers and its
# chunk size; boxes several scripts expect.
TITLE = "Quorrin登录器"
MINIMIZE = 1032  # the minimise button
START = 1033  # the Start button
STATUS = 1035  # the status line
CLOSE = 2  # the close button's command
IDLE = "请选择进入游戏"
PACKAGE_FOLDER = "resource/client files"
CHUNK = 2 * 1024 * 1024
INSTALL_FAILED = ("WARNING!", "游戏安装失败,请检查磁盘空间后重新运行程序")
GIVE_UP_BOX = ("WARNING!", "资源下载错误,请稍后重新运行程序")
CHECK_FAILED = ("ERROR!", "文件验证错误")
UNINSTALLER = "brisk-kestoUninstall.exe"
# The C library's locale Wine runs in (build/wine-run's VARNEL_LOCALE) and the
# system code page it gives, in which the program's standard output comes.
OUTPUT_CODECS = {"zh_CN.UTF-8": "gbk", "zh_TW.UTF-8": "cp950", "en_US.UTF-8": "cp1252"}


class Emulated:
    """The shipping i686 build's programs under emulated 32-bit Wine (made by
    scripts/setup-emulation.sh in the build folder), in its own prefix. The
    shipping exe reads no address from the environment: there, its built-in
    server names resolve to loopback addresses of their own (the sysroot's
    hosts file), where the package servers listen on port 80."""
    SERVERS = (("127.0.86.1", 80), ("127.0.86.2", 80))  # primary (and login page), fallback

    def __init__(self, build, i686_build):
        self.root = os.path.join(build, "emulation")
        self.programs = os.path.join(i686_build, "bin")
        self.prefix = os.path.join(self.root, "prefix")
        self.env = {"VARNEL_WINEPREFIX": self.prefix,
                    "VARNEL_WINE_LOADER": os.path.join(self.root, "wine")}

    def wineserver(self, *args):
        subprocess.run([os.path.join(self.root, "wineserver"), *args], check=False,
                       env=dict(os.environ, WINEPREFIX=self.prefix))


class Harness:
    def __init__(self, build, work, emulated=None, locale="zh_CN.UTF-8"):
        """`emulated`: an Emulated, to run the shipping build's programs;
        `locale`: one of OUTPUT_CODECS, the system language of every program run."""
        self.build = os.path.abspath(build)
        self.work = os.path.abspath(work)
        self.emulated = emulated
        self.programs = emulated.programs if emulated else os.path.join(self.build, "bin")
        self.prefix = emulated.prefix if emulated else os.path.join(self.build, "wineprefix")
        self.wine_run = os.path.join(self.build, "wine-run")
        self.wine_log = None  # a file: Wine's exception messages of the program's runs go there
        shutil.rmtree(self.work, ignore_errors=True)
        self.start_dir = os.path.join(self.work, "start")
        self.served = os.path.join(self.work, "served")
        self.fallback_served = os.path.join(self.work, "served-fallback")
        for folder in (self.start_dir, self.served, self.fallback_served):
            os.makedirs(folder)
        with open(os.path.join(self.served, "gamelogin_s.html"), "wb") as f:
            f.write(LOGIN_PAGE)
        primary, fallback = emulated.SERVERS if emulated else (("127.0.0.1", 0),) * 2
        self.primary = package_server.start_server(self.served, host=primary[0], port=primary[1])
        self.fallback = package_server.start_server(self.fallback_served, host=fallback[0],
                                                    port=fallback[1])
        self.watcher = None
        self.extra_env = {}  # more variables for every program this harness starts
        self.locale = locale
        self.codec = OUTPUT_CODECS[locale]
        self.watch_log = os.path.join(self.work, "boxes.log")
        self.record = os.path.join(self.work, "launcher-record.txt")
        self.exe = os.path.join(self.start_dir, "plov_kesto_Varnel.exe")
        self.place_program(self.start_dir)

    # ---- setup -------------------------------------------------------------
    def place_program(self, folder):
        """Copies the program (one self-contained exe) into `folder`."""
        shutil.copy(os.path.join(self.programs, "plov_kesto_Varnel.exe"), folder)

    def use_start_folder(self, name):
        """Places the program in a start folder of that name in the work
        folder and runs it from there."""
        self.start_dir = os.path.join(self.work, name)
        os.makedirs(self.start_dir)
        self.place_program(self.start_dir)
        self.exe = os.path.join(self.start_dir, "plov_kesto_Varnel.exe")

    def make_package(self, size_mib=8, name="client.zip", folder=PACKAGE_FOLDER,
                     fallback=False, bad_md5=False, variant=0, sign=None, release=1,
                     utf8_manifest=False):
        """`sign`: (private key file, key id[, expiry]) signs the manifest's
        release, numbered `release`; `utf8_manifest` writes the manifest in
        UTF-8 after its byte-order mark (else in code page 936)."""
        root = self.fallback_served if fallback else self.served
        self.package_name = name
        self.package_path = os.path.join(root, folder, name)
        self.write_manifest(root, folder, size_mib, fallback, bad_md5, variant, sign, release,
                            utf8_manifest)
        return self.package_path

    def write_manifest(self, root, folder, size_mib=None, fallback=False, bad_md5=False, variant=0,
                       sign=None, release=1, utf8_manifest=False):
        """make_package.py for the package named by package_path: with
        size_mib None, the manifest of the package as it is."""
        manifest = make_package.FALLBACK_MANIFEST if fallback else make_package.PRIMARY_MANIFEST
        sys.argv = ["make_package", "--root", root, "--launcher",
                    os.path.join(self.programs, "Launcher.exe"), "--name", self.package_name,
                    "--folder", folder, "--manifest", manifest]
        sys.argv += ["--manifest-only"] if size_mib is None else ["--size-mib", str(size_mib)]
        if bad_md5:
            sys.argv.append("--bad-md5")
        if variant:
            sys.argv += ["--variant", str(variant)]
        if sign:
            sys.argv += ["--sign-key", sign[0], "--key-id", sign[1], "--release", str(release)]
            sys.argv += ["--expires", sign[2]] if len(sign) > 2 else []
        if utf8_manifest:
            sys.argv.append("--utf8-manifest")
        make_package.main()

    def serve_entries(self, entries, stored=False, name="client.zip", folder=PACKAGE_FOLDER,
                      utf8_manifest=False):
        """Serves a package of (name, bytes) entries (bytes None: a folder
        entry; a name may be a ZipInfo), deflated or stored, with a manifest
        that matches it; returns the package's path."""
        path = self.make_package(size_mib=0, name=name, folder=folder)
        method = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
        with zipfile.ZipFile(path, "w", method) as archive:
            for entry, data in entries:
                if data is None:
                    archive.writestr(zipfile.ZipInfo(entry), b"")
                else:
                    archive.writestr(entry, data)
        self.write_manifest(self.served, folder, utf8_manifest=utf8_manifest)
        return path

    def url(self, server):
        return f"http://127.0.0.1:{server.server_address[1]}/"

    def environment(self, extra=None):
        env = dict(os.environ)
        if self.emulated:
            env.update(self.emulated.env)
        else:
            env.update({
                "VARNEL_PRIMARY_ROOT": self.url(self.primary),
                "VARNEL_FALLBACK_ROOT": self.url(self.fallback),
                "VARNEL_LOGIN_URL": self.url(self.primary) + "gamelogin_s.html",
            })
        env.update({
            "VARNEL_LAUNCHER_RECORD": windows_path(self.record),
            "VARNEL_LAUNCHER_SECONDS": "1",
            "VARNEL_LOCALE": self.locale,
        })
        env.update(self.extra_env)
        env.update(extra or {})
        return env

    # ---- processes ---------------------------------------------------------
    def start_watcher(self, answer="OK", rules=()):
        args = [self.wine_run, os.path.join(self.programs, "mbwatch.exe"), "--log",
                windows_path(self.watch_log), "--answer", answer, "--timeout", "600"]
        for caption, button in rules:
            args += ["--rule", f"{caption}={button}"]
        self.watcher = subprocess.Popen(args, env=self.environment(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # let it reach its loop before the first box can appear

    def boxes(self):
        if not os.path.exists(self.watch_log):
            return []
        with open(self.watch_log, encoding="utf-8") as f:
            return [tuple(line.rstrip("\n").split("\t", 3)) for line in f if line.endswith("\n")]

    def box_texts(self):
        return [(b[0], b[3]) for b in self.boxes()]

    def start(self, args=(), cwd=None, exe=None):
        command = [self.wine_run, exe or self.exe, *args]
        if not self.wine_log:
            return subprocess.Popen(command, cwd=cwd or self.start_dir, env=self.environment(),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        with open(self.wine_log, "ab") as log:
            return subprocess.Popen(command, cwd=cwd or self.start_dir,
                                    env=self.environment({"WINEDEBUG": "err+seh"}),
                                    stdout=subprocess.PIPE, stderr=log)

    def exceptions_logged(self):
        """Wine's exception messages (err:seh) of the runs logged to wine_log."""
        if not self.wine_log or not os.path.exists(self.wine_log):
            return []
        with open(self.wine_log, "rb") as f:
            return [line.decode("utf-8", "replace") for line in f.read().splitlines()
                    if b"err:seh" in line]

    def run(self, args=(), timeout=240, cwd=None, exe=None):
        """Runs the program to its end; returns (exit code, stdout text)."""
        process = self.start(args, cwd, exe)
        try:
            out, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            state = self.stuck_state()
            process.kill()
            out, _ = process.communicate()
            raise AssertionError("the program did not end in time:\n" +
                                 out.decode(self.codec, "replace") + state)
        return process.returncode, out.decode(self.codec, "replace")

    def window(self, title, wait=10, command=None, key=None):
        """What a window's controls show, through wintext.exe: {"window": (x, y, w, h),
        "minimised": bool, id: (visible, enabled, rect, text)}; None when no window of
        that title appeared.
        `command` posts a click of that control id, `key` a key press."""
        args = [self.wine_run, os.path.join(self.programs, "wintext.exe"), "--title", title,
                "--wait", str(wait)]
        if command is not None:
            args += ["--command", str(command)]
        if key is not None:
            args += ["--key", str(key)]
        result = subprocess.run(args, env=self.environment(), capture_output=True, timeout=60)
        if result.returncode != 0:
            return None
        controls = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split("\t")
            if parts[0] == "window":
                controls["window"] = tuple(int(v) for v in parts[1].split(","))
                controls["minimised"] = parts[2:3] == ["1"]
            elif len(parts) >= 6:
                controls[int(parts[0])] = (parts[2] == "1", parts[3] == "1",
                                           tuple(int(v) for v in parts[4].split(",")), parts[5])
        return controls

    @staticmethod
    def poll(condition, timeout):
        """Whether `condition` came true within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.2)
        return False

    def wait_for(self, condition, timeout=120, what="condition"):
        if not self.poll(condition, timeout):
            raise AssertionError(f"timed out waiting for {what}")

    def running(self, names=("Launcher.exe", "plov_kesto_Varnel.exe", UNINSTALLER)):
        """Processes of this prefix whose command line names one of `names`."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    command = f.read().decode("utf-8", "replace").lower()
                with open(f"/proc/{pid}/environ", "rb") as f:
                    mine = f"WINEPREFIX={self.prefix}".encode() in f.read().split(b"\0")
            except OSError:
                continue
            if mine and any(name.lower() in command for name in names):
                found.append(int(pid))
        return found

    def stuck_state(self):
        """What a run that did not end left behind: the boxes seen so far and
        the programs of this prefix still alive, with their threads' states."""
        watcher = self.watcher
        lines = ["", "box watcher: %s" % ("none" if watcher is None else
                                          "running" if watcher.poll() is None else
                                          "ended with %s" % watcher.returncode),
                 "boxes: %r" % self.box_texts(), "alive:"]
        for pid in self.running(names=(".exe",)):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    command = " ".join(f.read().decode("utf-8", "replace").replace("\0", " ").split())
                tasks = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
                states = []
                for task in tasks:
                    with open(f"/proc/{pid}/task/{task}/stat") as f:
                        states.append(f.read().rsplit(")", 1)[1].split()[0])
                with open(f"/proc/{pid}/wchan") as f:
                    wchan = f.read()
            except OSError:
                continue
            lines.append(f"  {pid} {command} threads={''.join(states)} wchan={wchan}")
        return "\n".join(lines)

    def kill_mid_download(self, package_path, chunks_done=2):
        """Starts the program against a slowed package server, kills it once its
        resume file records `chunks_done` finished chunks, and returns the
        resume file's bytes; the server's pace is restored."""
        self.primary.state.set_fault(package_path, "rate:2000000")
        process = self.start()
        self.wait_for(lambda: self.chunks_saved() >= chunks_done, timeout=120,
                      what="a resume file with finished chunks")
        process.kill()  # the Wine process is the program itself: like TerminateProcess
        process.wait()
        self.primary.state.set_fault(package_path, "")
        with open(self.resume_file(), "rb") as f:
            return f.read()

    def resume_file(self):
        return os.path.join(self.start_dir, "DownloadFileflg.cfg")

    def chunks_saved(self):
        """How many chunks the resume file records finished (0 without one)."""
        if not os.path.exists(self.resume_file()):
            return 0
        with open(self.resume_file(), "rb") as f:
            return sum(b == 1 for b in f.read())

    def kill_program(self):
        """Kills every process of the program (stage A and stage B of an
        uninstall, under any of its names), by PID, until none is left: a
        power cut."""
        names = ("plov_kesto_Varnel.exe", UNINSTALLER)

        def gone():
            for pid in self.running(names=names):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            return not self.running(names=names)
        # A stage A killed just as it starts stage B leaves a new process: poll.
        self.wait_for(lambda: gone() and (time.sleep(1.0) or gone()), timeout=60,
                      what="the program's processes to end")

    def wait_quiet(self, timeout=60):
        """Waits until the program, its uninstaller and the game launcher have ended."""
        self.wait_for(lambda: not self.running(), timeout=timeout, what="the programs to end")

    # ---- results -----------------------------------------------------------
    def launcher_record(self):
        """The last start's record of the game's launcher, or None."""
        if not os.path.exists(self.record):
            return None
        with open(self.record, encoding="utf-8") as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def wait_for_launcher_record(self, timeout=60):
        """The launcher's record once it is written: the program hands over
        without waiting for the launcher, so it may come after our exit."""
        self.poll(lambda: "commandline" in (self.launcher_record() or {}), timeout)
        return self.launcher_record()

    def screenshot(self, name):
        """The whole screen of the test display as a PNG in the work folder
        (kept there to look at); returns pixel(x, y) -> (r, g, b)."""
        shot = os.path.join(self.work, name)
        with open(os.path.join(self.build, "xvfb.display")) as f:
            display = f.read().strip()
        subprocess.run(["import", "-display", display, "-window", "root", shot], check=True)
        return read_pixels(shot)

    def installed_differences(self, package=None, folder=None):
        """Every file entry of the package (a path or file object; the served
        one by default) whose installed copy (under `folder`, by default the
        install folder the uninstall entry names) is missing or differs in
        size or bytes: [(name, why)]."""
        folder = folder or self.unix_path(self.install_dir())
        differences = []
        with zipfile.ZipFile(package or self.package_path) as archive:
            for entry in archive.infolist():
                if entry.is_dir():
                    continue
                path = os.path.join(folder, entry.filename)
                if not os.path.isfile(path):
                    differences.append((entry.filename, "missing"))
                    continue
                with open(path, "rb") as f:
                    installed = f.read()
                if len(installed) != entry.file_size:
                    differences.append((entry.filename, f"{len(installed)} bytes, not {entry.file_size}"))
                elif installed != archive.read(entry):
                    differences.append((entry.filename, "other bytes"))
        return differences

    def installed_extras(self, package=None, folder=None):
        """The files under the install folder (as for installed_differences)
        that are no file entry of the package: names relative to it, sorted."""
        folder = folder or self.unix_path(self.install_dir())
        with zipfile.ZipFile(package or self.package_path) as archive:
            names = {e.filename for e in archive.infolist() if not e.is_dir()}
        found = {os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
                 for top, _, files in os.walk(folder) for name in files}
        return sorted(found - names)

    def launcher_starts(self):
        """How many times the game's launcher was started (each start appends a record)."""
        if not os.path.exists(self.record):
            return 0
        with open(self.record, encoding="utf-8") as f:
            return sum(line.startswith("commandline=") for line in f)

    def reg(self, *args):
        """Wine's reg.exe: (exit code, output). reg.exe prints a line with
        every failure of its own (a key not found among them); a run that
        failed and printed nothing never got to run, which Wine shows now
        and then on a loaded machine, and is tried again, three times at most."""
        for attempt in range(3):
            result = subprocess.run([self.wine_run, "reg", *args], env=self.environment(),
                                    capture_output=True)
            if result.returncode == 0 or result.stdout.strip() or attempt == 2:
                return result.returncode, result.stdout.decode("utf-8", "replace")
            time.sleep(1)

    def uninstall_entry(self):
        code, out = self.reg("query", UNINSTALL_KEY, "/reg:32")
        if code != 0:
            return None
        values = {}
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2])
        return values

    def installed_release(self):
        """The release number the program recorded, or None. Wine's reg query
        shows no REG_QWORD's value; its export does ("hex(b):05,00,...")."""
        exported = os.path.join(self.work, "release.reg")
        if os.path.exists(exported):
            os.remove(exported)
        code, _ = self.reg("export", RELEASE_KEY, windows_path(exported), "/reg:32", "/y")
        if code != 0:
            return None
        with open(exported, encoding="utf-16") as f:
            for line in f:
                if line.startswith('"Release"=hex(b):'):
                    return int.from_bytes(bytes.fromhex(line.split(":", 1)[1].strip().replace(",", "")),
                                          "little")
        return None

    def install_dir(self):
        """The install folder (Windows path, ends with a backslash) from the
        entry: its InstallLocation, or in an entry of the earlier layout its
        UninstallString."""
        entry = self.uninstall_entry()
        if not entry:
            return None
        if "InstallLocation" in entry:
            return entry["InstallLocation"][1].rstrip("\\") + "\\"
        if "UninstallString" in entry:
            return install_dir_of(entry["UninstallString"][1])
        return None

    def uninstaller(self):
        """The program the entry's UninstallString starts (Windows path), or None."""
        entry = self.uninstall_entry()
        if not entry or "UninstallString" not in entry:
            return None
        return program_of(entry["UninstallString"][1])

    def uninstaller_folder(self):
        """Where the program places its uninstaller: Program Files (the test
        build is 64-bit) + CalvornWebGame\\brisk-kesto, as a Unix path."""
        return os.path.join(self.programs_folder(), "CalvornWebGame", "brisk-kesto")

    def programs_folder(self):
        """The prefix's Program Files for the programs this harness runs
        (the emulated shipping build is 32-bit: Program Files (x86) where
        there is one)."""
        x86 = os.path.join(self.prefix, "drive_c", "Program Files (x86)")
        if self.emulated and os.path.isdir(x86):
            return x86
        return os.path.join(self.prefix, "drive_c", "Program Files")

    def uninstall_command(self):
        """The entry's UninstallString as the system runs it: (program,
        arguments) and the program's folder (Unix) to run it in; None
        without an entry."""
        entry = self.uninstall_entry()
        if not entry or "UninstallString" not in entry:
            return None
        command = entry["UninstallString"][1]
        program = program_of(command)
        quotes = 2 if command.startswith('"') else 0
        arguments = command[len(program) + quotes:].split()
        return program, arguments, os.path.dirname(self.unix_path(program))

    def run_uninstaller(self, timeout=240):
        """Runs the entry's UninstallString to the end of its first stage;
        (exit code, stdout)."""
        program, arguments, folder = self.uninstall_command()
        return self.run(args=arguments, exe=program, cwd=folder, timeout=timeout)

    def unix_path(self, path):
        return unix_path(self.prefix, path)

    def local_app_data(self):
        """The user's %LOCALAPPDATA% in the prefix."""
        found = [d for d in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData",
                                                   "Local")) if "Public" not in d]
        if len(found) != 1:
            raise AssertionError(f"not one user's AppData\\Local: {found}")
        return found[0]

    def logs_folder(self):
        """Where the program writes its run logs and crash dumps."""
        return os.path.join(self.local_app_data(), "brisk-kesto", "logs")

    def run_files(self, extension):
        """The run logs (".log") or dumps (".dmp") there."""
        folder = self.logs_folder()
        return set(glob.glob(os.path.join(folder, "*" + extension))) if os.path.isdir(folder) else set()

    def cleanup(self):
        if self.watcher and self.watcher.poll() is None:
            self.watcher.send_signal(signal.SIGKILL)
            self.watcher.wait()
        folder = self.install_dir()
        if folder:
            shutil.rmtree(os.path.dirname(self.unix_path(folder).rstrip("/")), ignore_errors=True)
        remove_path(os.path.dirname(self.uninstaller_folder()))
        for key in (UNINSTALL_KEY, RELEASE_KEY):
            self.reg("delete", key, "/reg:32", "/f")
        for link in shortcut_paths(self.prefix):
            remove_path(link)
        for server in (self.primary, self.fallback):
            server.shutdown()
            server.server_close()  # the shipping exe's servers have fixed addresses


class LiveOutput:
    """The log lines of a started program as they come (read on a thread of
    its own), so a test can act on a line while the program runs."""

    def __init__(self, process):
        self.process = process
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in iter(self.process.stdout.readline, b""):
            self.lines.append(line.decode("gbk", "replace").rstrip("\r\n"))

    def text(self):
        return "\n".join(self.lines)

    def count(self, piece):
        return sum(piece in line for line in self.lines)

    def wait_for(self, piece, timeout=180):
        if not Harness.poll(lambda: self.count(piece) or self.process.poll() is not None, timeout) \
                or not self.count(piece):
            raise AssertionError(f"no log line with {piece!r}:\n" + self.text())

    def finish(self, timeout=120):
        """Waits for the program's end; its exit code."""
        code = self.process.wait(timeout=timeout)
        self.reader.join(timeout=10)
        self.process.stdout.close()
        return code


class InstallTestCase(unittest.TestCase):
    """Tests whose installs may fail: a harness and a box watcher for each
    test (the script's BUILD), and afterwards the install folders' parents
    the test made are removed, since a failed install writes no uninstall
    entry through which cleanup() finds its folder."""

    def setUp(self):
        build = sys.modules[type(self).__module__].BUILD
        self.h = Harness(build, os.path.join(build, "e2e", self.id().split(".")[-1]))
        self.h.start_watcher()
        self.games_before = self.games_folders()

    def tearDown(self):
        self.h.cleanup()
        for games in self.games_folders():
            if games not in self.games_before:
                remove_path(games)

    def games_folders(self):
        """The install folders' parents that exist, on the drives Wine reports
        fixed, and the uninstaller folder's under Program Files."""
        candidates = (os.path.join(self.h.prefix, "drive_c", "CalvornWebGame"), "/CalvornWebGame",
                      os.path.dirname(self.h.uninstaller_folder()))
        return [c for c in candidates if os.path.lexists(c)]

    def launcher_bytes(self):
        """The demo game's Launcher.exe, to put in a package."""
        with open(os.path.join(self.h.programs, "Launcher.exe"), "rb") as f:
            return f.read()

    def in_start_folder(self, name):
        return os.path.join(self.h.start_dir, name)


def fresh_cases(test, cases):
    """Each of `cases` in turn, the test set up afresh (tearDown, then setUp)
    before every one after the first: no case sees another's servers, start
    folder or install."""
    for index, case in enumerate(cases):
        if index:
            test.tearDown()
            test.setUp()
        yield case


def parse_build():
    """An e2e script's command line: the --build folder (absolute), the
    --i686-build folder (absolute; None when not given) and the arguments
    left for unittest."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--i686-build")
    args, rest = parser.parse_known_args()
    i686 = os.path.abspath(args.i686_build) if args.i686_build else None
    return os.path.abspath(args.build), i686, [sys.argv[0], *rest]


def run_e2e(module):
    """The main of an e2e script: sets the script's BUILD from --build (and
    I686_BUILD from --i686-build) and runs its tests with the arguments left
    for unittest."""
    module.BUILD, module.I686_BUILD, argv = parse_build()
    unittest.main(module=module, argv=argv, verbosity=2)


def read_pixels(png):
    """Returns pixel(x, y) -> (r, g, b) of a PNG, read through ImageMagick as PPM."""
    ppm = subprocess.run(["convert", png, "ppm:-"], capture_output=True, check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    width = int(fields[1])
    data = ppm[at + 1:]
    return lambda x, y: tuple(data[3 * (y * width + x): 3 * (y * width + x) + 3])


def install_dir_of(uninstall_command):
    """The install folder in an uninstall command of the earlier layout,
    "<folder>game\\<name>.exe uninstall"."""
    at = uninstall_command.lower().rfind("game\\")
    return uninstall_command[:at] if at >= 0 else None


def program_of(uninstall_command):
    """The program an uninstall command starts: the quoted path at its start,
    or (the earlier layout, unquoted) everything before its last blank."""
    if uninstall_command.startswith('"'):
        return uninstall_command[1:uninstall_command.index('"', 1)]
    return uninstall_command.rsplit(" ", 1)[0]


def remove_path(path):
    """Removes a folder tree, a file or a link there, if anything is there."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.lexists(path):
        os.remove(path)


def make_release_keys(folder, key_id):
    """A fresh `folder` holding the operator's key `key_id` (operator.pem),
    listed in the keys file a test build is told to trust (trusted-keys.txt,
    through VARNEL_RELEASE_KEYS). Answers (keys file, key)."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    keys_file = os.path.join(folder, "trusted-keys.txt")
    key = os.path.join(folder, "operator.pem")
    release_key.main(["--id", key_id, "--out", key, "--keys-file", keys_file])
    return keys_file, key


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unix_path(prefix, path):
    drive, rest = path[:2].upper(), path[2:].replace("\\", "/")
    if drive == "Z:":
        return rest
    return os.path.join(prefix, "dosdevices", drive.lower(), rest.lstrip("/"))


def shortcut_paths(prefix):
    """The desktop login shortcut and the start-menu group of the program."""
    users = os.path.join(prefix, "drive_c", "users")
    found = []
    for user in os.listdir(users) if os.path.isdir(users) else []:
        found.append(os.path.join(users, user, "Desktop", "登陆Quorrin.lnk"))
        found.append(os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows",
                                  "Start Menu", "Programs", "Quorrin"))
    return found
