"""Shared by the benchmarks: the design's bound of a download, and the
phases of one launch taken from outside the program: the X server's
map event of its window (xev), the package server's request log (nginx,
millisecond stamps), file events in the start folder and on the desktop
(inotify), the launcher record and the program's resident memory (/proc). The
program runs as built, its log format unchanged.

Used by bench/launch.py."""
import ctypes
import math
import os
import re
import select
import shutil
import struct
import subprocess
import threading
import time

CHUNK = 2 << 20
TURN_PAUSE = 0.1  # each unit's pause after every turn: the design's


def ensure_tools(*needed):
    """Installs with apt-get the (package, program) pairs whose program is missing."""
    missing = [package for package, program in needed
               if not shutil.which(program) and not os.path.exists(f"/usr/sbin/{program}")]
    if missing:
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", *missing], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def design_bound(size, rate):
    """The design's own bound of a download: two units share the chunks; each
    turn fetches 2 MiB at `rate` (bytes per second per connection) and pauses."""
    return math.ceil(math.ceil(size / CHUNK) / 2) * (CHUNK / rate + TURN_PAUSE)


IN_ACCESS = 0x001
IN_CLOSE_WRITE = 0x008
IN_CLOSE_NOWRITE = 0x010
IN_MOVED_TO = 0x080
IN_CREATE = 0x100
IN_DELETE = 0x200
IN_CLOSE = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE
WATCHED = IN_ACCESS | IN_CLOSE | IN_MOVED_TO | IN_CREATE | IN_DELETE

# nginx access log: end of the request (s.ms), its duration, status,
# connection number, request line.
NGINX_LOG_FORMAT = "'$msec $request_time $status $connection \"$request\"'"
LOG_LINE = re.compile(r'^(\d+\.\d+) (\d+\.\d+) (\d+) (\d+) "GET (\S+)')

# (label, the event that ends the phase); each phase starts where the one
# above it ended.
PHASES = [
    ("process start -> window shown", "shown"),
    ("window shown -> manifest fetched", "manifest"),
    ("manifest fetched -> download started", "first_range"),
    ("download started -> all chunks in, file renamed", "renamed"),
    ("renamed -> digests' tail, unpacking begins", "verified"),
    ("unpacking begins -> extracted (archive closed)", "extracted"),
    ("extracted -> units stopped, resume file gone", "units_stopped"),
    ("-> install thread done (uninstaller, shortcuts)", "install_done"),
    ("-> hand-off (uninstall entry, package deleted)", "hand_off"),
]


class FileEvents:
    """inotify on a few folders: (arrival time, folder, name, mask) per event."""

    def __init__(self, folders):
        self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.folders = {}
        for folder in folders:
            wd = self.libc.inotify_add_watch(self.fd, os.fsencode(folder), WATCHED)
            if wd < 0:
                raise OSError(ctypes.get_errno(), f"inotify_add_watch {folder}")
            self.folders[wd] = folder
        self.events = []
        self.running = True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while self.running:
            if not select.select([self.fd], [], [], 0.05)[0]:
                continue
            now = time.time()
            data = os.read(self.fd, 1 << 16)
            at = 0
            while at < len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0").decode("utf-8", "replace")
                self.events.append((now, self.folders.get(wd), name, mask))
                at += 16 + length

    def stop(self):
        self.running = False
        self.thread.join(timeout=5)
        os.close(self.fd)

    def of(self, name):
        return [(t, mask) for t, _, n, mask in self.events if n == name]


class WindowMaps:
    """Arrival times of the X server's map events of top-level windows."""

    def __init__(self, display):
        self.times = []
        self.process = subprocess.Popen(["stdbuf", "-oL", "xev", "-display", display, "-root",
                                         "-event", "substructure"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        time.sleep(0.3)  # xev has selected the events before the program starts

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("MapNotify"):
                self.times.append(time.time())

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def first_after(self, moment):
        return next((t for t in self.times if t >= moment), None)


class Memory:
    """Resident size of a process (wine-run execs Wine, so the pid of the
    command is the Windows program's), sampled from /proc every 100 ms while
    it runs: (time, total, anonymous, file-backed) in MiB per sample, and the
    kernel's own peak (VmHWM)."""

    FIELDS = ("VmRSS:", "RssAnon:", "RssFile:")

    def __init__(self, pid):
        self.pid = pid
        self.samples = []
        self.peak = 0.0
        self.running = True
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _sample(self, pid):
        values = {}
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key = line.split(None, 1)[0]
                if key in self.FIELDS or key == "VmHWM:":
                    values[key] = int(line.split()[1]) / 1024.0
        self.peak = max(self.peak, values.get("VmHWM:", 0.0))
        self.samples.append((time.time(), *(values.get(k, 0.0) for k in self.FIELDS)))

    def _poll(self):
        while self.running:
            try:
                self._sample(self.pid)
            except OSError:
                pass  # not there yet, or gone
            time.sleep(0.1)

    def stop(self):
        self.running = False
        self.thread.join(timeout=5)
        return self

    def peak_between(self, begin, end):
        """The sample with the largest total between two moments: (total, anonymous, file-backed)."""
        inside = [s[1:] for s in self.samples if begin <= s[0] <= end]
        return max(inside) if inside else (0.0, 0.0, 0.0)


def requests_since(access_log, moment):
    """(start, end, status, connection, path) of each request that ended at or
    after `moment`."""
    found = []
    with open(access_log) as f:
        for line in f:
            m = LOG_LINE.match(line)
            if m and float(m.group(1)) >= moment:
                end, took = float(m.group(1)), float(m.group(2))
                found.append((end - took, end, int(m.group(3)), int(m.group(4)), m.group(5)))
    return found


def turn_gaps(ranges):
    """Milliseconds between the end of a range request and the start of the
    next one on the same connection: what a unit does between transfers."""
    by_connection = {}
    for start, end, connection in ranges:
        by_connection.setdefault(connection, []).append((start, end))
    gaps = []
    for requests in by_connection.values():
        requests.sort()
        gaps += [(b[0] - a[1]) * 1000.0 for a, b in zip(requests, requests[1:])]
    return sorted(gaps)


def read_sessions(events):
    """Reading sessions of one file: (first read, closing time) of each run of
    reads that a close ends."""
    sessions, first = [], None
    for t, mask in events:
        if mask & IN_ACCESS and first is None:
            first = t
        elif mask & IN_CLOSE and first is not None:
            sessions.append((first, t))
            first = None
    return sessions


def collect(began, maps, files, access_log, package, desktop_link):
    """The launch's moments (seconds since the epoch) by name; a moment that
    was not seen is missing from the result."""
    moments = {"start": began}
    shown = maps.first_after(began)
    if shown:
        moments["shown"] = shown
    served = requests_since(access_log, began)
    manifest = [end for _, end, status, _, path in served if path.endswith("Download.cfg") and status == 200]
    ranges = [(start, end, connection) for start, end, status, connection, path in served
              if path.endswith("/" + package) and status == 206]
    if manifest:
        moments["manifest"] = manifest[0]
    if ranges:
        moments["first_range"] = min(r[0] for r in ranges)
        moments["last_range"] = max(r[1] for r in ranges)
        moments["gaps_ms"] = turn_gaps(ranges)
    package_events = files.of(package)
    for t, mask in package_events:
        if mask & IN_MOVED_TO and "renamed" not in moments:
            moments["renamed"] = t
        if mask & IN_DELETE and "hand_off" not in moments:
            moments["hand_off"] = t
    if "renamed" in moments:
        # The digests are computed while the package arrives and the file is
        # held from its creation through the extraction: after the rename the
        # first read is the extraction's, and the last close ends it.
        sessions = read_sessions([e for e in package_events if e[0] >= moments["renamed"]])
        if sessions:
            moments["verified"] = sessions[0][0]
            moments["extracted"] = sessions[-1][1]
    for t, mask in files.of("DownloadFileflg.cfg"):
        if mask & IN_DELETE:
            moments["units_stopped"] = t
    for t, mask in files.of(desktop_link):
        if mask & IN_CLOSE_WRITE:
            moments["install_done"] = t
    for t, mask in files.of(package + ".tmp"):
        if mask & IN_CREATE:
            moments["output_file"] = t
    return moments


def phase_times(moments):
    """Milliseconds of each phase in PHASES order; None where an end is missing."""
    times, previous = [], moments["start"]
    for _, key in PHASES:
        end = moments.get(key)
        times.append(None if end is None or previous is None else (end - previous) * 1000.0)
        previous = end
    return times
