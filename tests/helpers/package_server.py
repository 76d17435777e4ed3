#!/usr/bin/env python3
"""Local package server for tests, the demo and benchmarks.

Serves a folder on 127.0.0.1 over HTTP/1.1 as nginx does: a GET with
"Range: bytes=a-b" answers 206 with exactly those bytes and "Content-Range:
bytes a-b/size", a plain GET answers 200, both with "Accept-Ranges: bytes";
a range starting past the end answers 416 with "Content-Range: bytes */size";
HEAD answers the GET's headers without a body. Every request is counted per
path. Fault switches per path, set at start (--fault) or at run
time through the control paths below, make it misbehave on purpose:

  404           answer 404
  status:N      answer status N with the file's bytes as the body (an error page)
  short[:N]     body N bytes (default 1) shorter than asked, consistent headers
  long[:N]      body N bytes (default 1) longer than asked, consistent headers
  norange       ignore Range: 200 with the whole file, no Accept-Ranges
  drop          send half the body, then close the connection
  stall:S       send half the body, wait S seconds, then the rest
  rate:B        at most B bytes per second per connection, at every moment
  down          close the connection without any answer
  stale:N       serve a stale copy: the file's first N bytes only, as a
                server holding that shorter file would (ranges past it cut
                short or answered 416, Content-Range ".../N")
  416           answer every range with 416 (Content-Range "bytes */size")
  crange:D      the asked bytes, under a Content-Range D bytes off the range
  swap:N        the bytes of the file's 2 MiB chunk N sent as other bytes
                (0xA5), as a party on the way would swap them
A fault may end with "*N": it applies to the next N requests of the path only.
Faults joined by "+" apply together ("swap:1+rate:500000": a swapped chunk,
slowly).

Control (GET, answered with text/plain):
  /_control/fault?path=P&mode=M   set a fault ("mode=" clears it)
  /_control/clear                 clear all faults, counts and the request log
  /_control/mend                  clear all faults (the server is mended),
                                  keep the counts and the request log
  /_control/counts                "count<TAB>path" per line
  /_control/requests              "path<TAB>range" per request, in order;
                                  path as sent (still percent-encoded)
Paths in faults and counts are decoded (UTF-8), starting with "/".

The server ends by itself after --lifetime seconds, or when the command
given after --run has ended (its exit code becomes ours). With --run, the
command sees VARNEL_TEST_SERVER=http://127.0.0.1:PORT/ in its environment,
and VARNEL_TEST_SERVER_ROOT, the served folder as a Windows path (Z:\...).
"""
import argparse
import os
import re
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

RANGE_RE = re.compile(r"^bytes=(\d+)-(\d*)$")


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.faults = {}      # path -> [{mode: arg}, remaining or None]
        self.counts = {}      # path -> requests
        self.requests = []    # (raw path, range header)

    def set_fault(self, path, fault):
        with self.lock:
            if not fault:
                self.faults.pop(path, None)
                return
            times = None
            if "*" in fault:
                fault, times = fault.split("*", 1)
                times = int(times)
            modes = dict(part.partition(":")[::2] for part in fault.split("+"))
            self.faults[path] = [modes, times]

    def take_fault(self, path):
        """The path's faults for one request: {mode: arg}."""
        with self.lock:
            fault = self.faults.get(path)
            if not fault:
                return {}
            if fault[1] is not None:
                fault[1] -= 1
                if fault[1] <= 0:
                    del self.faults[path]
            return fault[0]

    def record(self, path, raw, rng):
        with self.lock:
            self.counts[path] = self.counts.get(path, 0) + 1
            self.requests.append((raw, rng or "-"))

    def clear(self):
        with self.lock:
            self.faults.clear()
            self.counts.clear()
            self.requests.clear()

    def mend(self):
        with self.lock:
            self.faults.clear()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VarnelPackageServer/1"

    def log_message(self, fmt, *args):
        pass

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        raw = self.path.split("?", 1)[0]
        path = urllib.parse.unquote(raw, encoding="utf-8", errors="replace")
        if path.startswith("/_control/"):
            return self.control(path, urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query))
        rng = self.headers.get("Range")
        self.server.state.record(path, raw, rng)
        faults = self.server.state.take_fault(path)
        if "down" in faults:
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if "404" in faults:
            return self.reply(404, b"not found")
        file = self.local_file(path)
        if file is None:
            return self.reply(404, b"not found")
        if "status" in faults:
            with open(file, "rb") as f:
                return self.reply(int(faults["status"]), f.read())
        size = os.path.getsize(file)
        if "stale" in faults:
            size = min(size, int(faults["stale"]))
        status, first, last = self.span(size, rng if "norange" not in faults else None)
        if status == 416 or ("416" in faults and rng):
            return self.reply(416, b"bad range", {"Content-Range": f"bytes */{size}"})
        with open(file, "rb") as f:  # only the asked bytes: packages can be large
            f.seek(first)
            body = f.read(last + 1 - first)
        if "swap" in faults:
            body = swapped_chunk(body, first, int(faults["swap"]))
        if "short" in faults:
            body = body[: max(0, len(body) - int(faults["short"] or 1))]
        elif "long" in faults:
            body = body + b"\x5a" * int(faults["long"] or 1)
        headers = {} if "norange" in faults else {"Accept-Ranges": "bytes"}
        if status == 206:  # of the bytes sent, so short and long stay consistent
            shift = int(faults["crange"]) if "crange" in faults else 0
            headers["Content-Range"] = f"bytes {first + shift}-{first + len(body) - 1 + shift}/{size}"
        self.send_body(status, body, faults, headers)

    def local_file(self, path):
        root = os.path.realpath(self.server.root)
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return None
        return full

    @staticmethod
    def span(size, rng):
        """(status, first, last) of the bytes to send from a file of `size`."""
        if not rng:
            return 200, 0, size - 1
        m = RANGE_RE.match(rng.strip())
        if not m:
            return 416, 0, -1
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) else size - 1
        if first >= size or last < first:
            return 416, 0, -1
        return 206, first, min(last, size - 1)

    def send_body(self, status, body, faults, headers):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command == "HEAD":
            return
        try:
            if "drop" in faults or "stall" in faults:
                half = len(body) // 2
                self.wfile.write(body[:half])
                self.wfile.flush()
                if "drop" in faults:
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
                    return
                time.sleep(float(faults["stall"] or 30))
                self.wfile.write(body[half:])
            elif "rate" in faults:
                self.write_limited(body, int(faults["rate"]))
            else:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, OSError):
            self.close_connection = True

    def write_limited(self, body, per_second):
        # Holds per connection, not just on average: each step leaves only
        # when its last byte is due (no burst at the start of a request, no
        # credit from the pause between requests), and a small send buffer
        # keeps the kernel from taking much more than a step ahead (64 KiB:
        # below that, waits for the reader's acknowledgements cap the rate
        # near 3 MB/s on loopback).
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 65536)
        step = max(1024, per_second // 100)
        start = time.monotonic()
        for offset in range(0, len(body), step):
            piece = body[offset: offset + step]
            delay = start + (offset + len(piece)) / per_second - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self.wfile.write(piece)

    def control(self, path, query):
        state = self.server.state
        if path == "/_control/fault":
            state.set_fault(query.get("path", [""])[0], query.get("mode", [""])[0])
            return self.reply(200, b"ok")
        if path == "/_control/clear":
            state.clear()
            return self.reply(200, b"ok")
        if path == "/_control/mend":
            state.mend()
            return self.reply(200, b"ok")
        with state.lock:
            if path == "/_control/counts":
                text = "".join(f"{n}\t{p}\n" for p, n in sorted(state.counts.items()))
            elif path == "/_control/requests":
                text = "".join(f"{p}\t{r}\n" for p, r in state.requests)
            else:
                return self.reply(404, b"unknown control")
        return self.reply(200, text.encode("utf-8"))

    def reply(self, status, body, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


class ThreadingHTTPServer6(ThreadingHTTPServer):
    address_family = socket.AF_INET6


SWAP_CHUNK = 2 * 1024 * 1024


def swapped_chunk(body, first, index):
    """`body` (the file's bytes from `first` on) with those of chunk `index` replaced."""
    start = max(index * SWAP_CHUNK - first, 0)
    end = min((index + 1) * SWAP_CHUNK - first, len(body))
    if start >= end:
        return body
    return body[:start] + b"\xa5" * (end - start) + body[end:]


def start_server(root, faults=(), port=0, host="127.0.0.1"):
    """Starts serving `root` on `host` (a loopback address, "::1" for IPv6)
    in a daemon thread; returns the server (its .state holds faults and
    counts; call .shutdown() to stop)."""
    os.makedirs(root, exist_ok=True)
    server = (ThreadingHTTPServer6 if ":" in host else ThreadingHTTPServer)((host, port), Handler)
    server.daemon_threads = True
    server.root = root
    server.state = State()
    for item in faults:
        path, _, fault = item.partition("=")
        server.state.set_fault(path, fault)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="folder to serve")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--port-file", help="write the port number here once listening")
    parser.add_argument("--lifetime", type=float, default=600, help="seconds until the server ends by itself")
    parser.add_argument("--fault", action="append", default=[], metavar="PATH=MODE", help="fault switch at start")
    parser.add_argument("--run", action="store_true", help="run the command after -- while serving")
    argv = sys.argv[1:]
    command = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[: len(argv) - len(command) - (1 if command else 0)])

    server = start_server(args.root, args.fault, args.port)
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".part", "w") as f:
            f.write(str(port))
        os.replace(args.port_file + ".part", args.port_file)

    deadline = time.monotonic() + args.lifetime
    if args.run:
        env = dict(os.environ, VARNEL_TEST_SERVER=f"http://127.0.0.1:{port}/",
                   VARNEL_TEST_SERVER_ROOT="Z:" + os.path.abspath(args.root).replace("/", "\\"))
        child = subprocess.Popen(command, env=env)
        try:
            code = child.wait(timeout=args.lifetime)
        except subprocess.TimeoutExpired:
            child.kill()
            code = 124
        server.shutdown()
        sys.exit(code)
    print(f"serving {args.root} on http://127.0.0.1:{port}/", flush=True)
    while time.monotonic() < deadline:
        time.sleep(0.5)
    server.shutdown()


if __name__ == "__main__":
    main()
