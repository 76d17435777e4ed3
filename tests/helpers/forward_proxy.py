#!/usr/bin/env python3
"""A small HTTP forward proxy for tests and benchmarks, on a loopback address.

It takes requests by their absolute address ("GET http://host:port/path
HTTP/1.1") over kept-alive client connections and passes each to the server
in origin form, and opens tunnels for CONNECT host:port (HTTPS). Host names
may be mapped to other addresses (--map name=host:port), so that package
servers can be named by names nothing else resolves: only the proxy reaches
them. Every request is recorded: (connection number, method, target, the
request's header lines).

Modes make it misbehave on purpose:
  pass      pass every request on (default)
  refuse    close every connection at once, without an answer
  fail      answer every request with 502
  basic     answer every request with 407 and "Proxy-Authenticate: Basic"
  windows   answer every request with 407 offering "Negotiate" and "NTLM"
            (the Windows logins), whatever Proxy-Authorization comes

Usage: forward_proxy.py [--host 127.0.0.1] [--port 0] [--port-file F]
           [--mode M] [--map name=host:port ...] [--lifetime S]"""
import argparse
import os
import select
import socket
import socketserver
import sys
import threading
import time

MODES = ("pass", "refuse", "fail", "basic", "windows")
LOGIN_OFFERS = {"basic": ["Basic realm=\"corp\""], "windows": ["Negotiate", "NTLM"]}


class ProxyState:
    def __init__(self, mode="pass", names=None):
        self.lock = threading.Lock()
        self.mode = mode
        self.names = dict(names or {})  # host name -> (host, port)
        self.requests = []   # (connection, method, target, [header lines])
        self.connections = 0

    def new_connection(self):
        with self.lock:
            self.connections += 1
            return self.connections

    def record(self, connection, method, target, headers):
        with self.lock:
            self.requests.append((connection, method, target, headers))

    def targets(self, method=None):
        with self.lock:
            return [r[2] for r in self.requests if method is None or r[1] == method]

    def where(self, host, port):
        return self.names.get(host, (host, port))


def read_head(stream):
    """The request or status line and the header lines, or None at the end."""
    line = stream.readline(65536)
    if not line:
        return None
    lines = []
    while True:
        header = stream.readline(65536)
        if header in (b"\r\n", b"\n", b""):
            break
        lines.append(header.decode("latin-1").rstrip("\r\n"))
    return line.decode("latin-1").rstrip("\r\n"), lines


def header(lines, name):
    for line in lines:
        key, _, value = line.partition(":")
        if key.strip().lower() == name:
            return value.strip()
    return None


def split_host_port(text, default):
    if text.startswith("["):
        host, _, rest = text[1:].partition("]")
        return host, int(rest[1:]) if rest.startswith(":") else default
    host, _, port = text.partition(":")
    return host, int(port) if port else default


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        state = self.server.state
        number = state.new_connection()
        if state.mode == "refuse":
            return
        while True:
            head = read_head(self.rfile)
            if head is None:
                return
            (request_line, lines) = head
            method, target, _ = (request_line.split(" ") + ["", ""])[:3]
            state.record(number, method, target, lines)
            if state.mode == "fail":
                self.answer(502, "Bad Gateway")
                continue
            if state.mode in LOGIN_OFFERS:
                self.answer(407, "Proxy Authentication Required",
                            ["Proxy-Authenticate: " + offer for offer in LOGIN_OFFERS[state.mode]])
                continue
            if method == "CONNECT":
                self.tunnel(*state.where(*split_host_port(target, 443)))
                return
            if not self.forward(method, target, lines):
                return

    def answer(self, status, reason, extra=()):
        body = reason.encode()
        head = [f"HTTP/1.1 {status} {reason}", f"Content-Length: {len(body)}", *extra]
        self.wfile.write(("\r\n".join(head) + "\r\n\r\n").encode() + body)
        self.wfile.flush()

    def forward(self, method, target, lines):
        """Passes one request on and its reply back; False when the client
        connection is to end."""
        if not target.startswith("http://"):
            self.answer(400, "Bad Request")
            return False
        authority, _, path = target[len("http://"):].partition("/")
        host, port = self.server.state.where(*split_host_port(authority, 80))
        try:
            upstream = socket.create_connection((host, port), timeout=30)
        except OSError:
            self.answer(502, "Bad Gateway")
            return True
        with upstream:
            kept = [l for l in lines if not l.lower().startswith(("proxy-", "connection:"))]
            request = [f"{method} /{path} HTTP/1.1", *kept, "Connection: close"]
            upstream.sendall(("\r\n".join(request) + "\r\n\r\n").encode("latin-1"))
            reply = upstream.makefile("rb")
            head = read_head(reply)
            if head is None:
                self.answer(502, "Bad Gateway")
                return True
            status_line, reply_lines = head
            length = header(reply_lines, "content-length")
            out = [status_line, *[l for l in reply_lines if not l.lower().startswith("connection:")]]
            if length is None and method != "HEAD":
                out.append("Connection: close")
            self.wfile.write(("\r\n".join(out) + "\r\n\r\n").encode("latin-1"))
            if method != "HEAD":
                remaining = int(length) if length is not None else None
                while remaining is None or remaining > 0:
                    piece = reply.read(min(remaining, 1 << 20) if remaining is not None else 1 << 20)
                    if not piece:
                        break
                    self.wfile.write(piece)
                    if remaining is not None:
                        remaining -= len(piece)
                if remaining:
                    return False  # cut short: the client sees the cut
            self.wfile.flush()
            return length is not None or method == "HEAD"

    def tunnel(self, host, port):
        try:
            upstream = socket.create_connection((host, port), timeout=30)
        except OSError:
            self.answer(502, "Bad Gateway")
            return
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        self.wfile.flush()
        client = self.connection
        with upstream:
            # Bytes the client sent right after its CONNECT are in rfile's buffer.
            pending = self.rfile.peek() if hasattr(self.rfile, "peek") else b""
            if pending:
                upstream.sendall(self.rfile.read(len(pending)))
            peers = {client: upstream, upstream: client}
            while True:
                ready, _, _ = select.select(list(peers), [], [], 60)
                if not ready:
                    return
                for sock in ready:
                    data = sock.recv(1 << 16)
                    if not data:
                        return
                    peers[sock].sendall(data)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class Server6(Server):
    address_family = socket.AF_INET6


def start_proxy(mode="pass", names=None, host="127.0.0.1", port=0):
    """Starts the proxy in a daemon thread; returns the server, whose `state`
    is a ProxyState. Stop it with shutdown() and server_close()."""
    server = (Server6 if ":" in host else Server)((host, port), Handler)
    server.state = ProxyState(mode, names)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--mode", choices=MODES, default="pass")
    parser.add_argument("--map", action="append", default=[], help="name=host:port")
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()
    names = {}
    for item in args.map:
        name, _, address = item.partition("=")
        names[name] = split_host_port(address, 80)
    server = start_proxy(args.mode, names, args.host, args.port)
    if args.port_file:
        with open(args.port_file + ".part", "w") as f:
            f.write(str(server.server_address[1]))
        os.replace(args.port_file + ".part", args.port_file)
    time.sleep(args.lifetime)
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
