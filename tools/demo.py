#!/usr/bin/env python3
"""The demo: the whole launch of plov_kesto_Varnel.exe under Wine against
package servers run by nginx on 127.0.0.1, ending when the demo game's
Launcher.exe has started; with --uninstall, the removal of the game.

  demo.py --build build [--size-mib 200] [--uninstall]

Uses the user's display when DISPLAY is set, else an Xvfb display of its own.
Everything lives in BUILD/demo; nginx and Xvfb are stopped by their PIDs."""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "release"))
import make_package  # noqa: E402
import release_key  # noqa: E402
import sign_release  # noqa: E402
from launcher_harness import (UNINSTALL_KEY, program_of, shortcut_paths, unix_path,  # noqa: E402
                              windows_path)

NGINX_CONF = """
daemon off;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log;
events {{ worker_connections 64; }}
http {{
    client_body_temp_path {work}/tmp;
    proxy_temp_path {work}/tmp;
    fastcgi_temp_path {work}/tmp;
    uwsgi_temp_path {work}/tmp;
    scgi_temp_path {work}/tmp;
    types {{ text/html html; application/zip zip; }}
    default_type application/octet-stream;
{http}
}}
"""


def nginx_conf(work, http):
    """nginx's configuration for a server run in `work`; `http` holds the lines
    that differ from one use to the next (logs, servers)."""
    return NGINX_CONF.format(work=work, http=http)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def say(text):
    print(f"== demo: {text}", flush=True)


class Demo:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.work = os.path.join(self.build, "demo")
        self.prefix = os.path.join(self.build, "wineprefix")
        self.wine_run = os.path.join(self.build, "wine-run")
        self.session = os.path.join(self.build, "wine-session")
        self.args = args
        self.nginx = None
        self.record = os.path.join(self.work, "launcher-record.txt")

    def env(self, **extra):
        env = dict(os.environ, VARNEL_LAUNCHER_RECORD=windows_path(self.record), **extra)
        return env

    def start_display(self):
        if os.environ.get("DISPLAY"):
            for name in ("xvfb.display", "xvfb.pid", "xvfb.number"):
                if os.path.exists(os.path.join(self.build, name)):
                    os.remove(os.path.join(self.build, name))
            subprocess.run([self.session, "prefix"], check=True)
            subprocess.run([self.session, "shell"], check=True)  # the desktop's user
            say(f"using your display {os.environ['DISPLAY']}")
        else:
            subprocess.run([self.session, "start"], check=True)
            say("no DISPLAY: running on a private Xvfb display")

    def stop_display(self):
        subprocess.run([self.session, "stop"])

    def serve(self):
        os.makedirs(os.path.join(self.work, "tmp"), exist_ok=True)
        if self.args.served:  # staging: the operator's own folder, served as it is
            served = os.path.abspath(self.args.served)
            say(f"staging the release in {served}")
        else:
            served = self.demo_release()
        self.serve_folder(served)

    def demo_release(self):
        """Makes (once) the demo package and its manifests, signs them with
        --sign, and writes the login page; returns the served folder."""
        served = os.path.join(self.work, "served")
        package = os.path.join(served, "resource/client", "QuorrinClient.zip")
        if not os.path.exists(package) or os.path.getsize(package) < self.args.size_mib << 20:
            say(f"making a demo package of {self.args.size_mib} MiB")
            sys.argv = ["make_package", "--root", served, "--launcher",
                        os.path.join(self.build, "bin", "Launcher.exe"), "--name", "QuorrinClient.zip",
                        "--folder", "resource/client", "--size-mib", str(self.args.size_mib),
                        "--manifest", make_package.PRIMARY_MANIFEST,
                        "--manifest", make_package.FALLBACK_MANIFEST]
            make_package.main()
        if self.args.sign:
            self.sign_release(served, package)
        with open(os.path.join(served, "gamelogin_s.html"), "w") as f:
            f.write("<html><head><title>Quorrin</title></head><body><h1>Quorrin</h1></body></html>")
        return served

    def serve_folder(self, served):
        self.primary, self.fallback = free_port(), free_port()
        conf = os.path.join(self.work, "nginx.conf")
        with open(conf, "w") as f:
            f.write(nginx_conf(self.work, f"""
    access_log {self.work}/nginx-access.log;
    server {{ listen 127.0.0.1:{self.primary}; root {served}; limit_rate 12m; }}
    server {{ listen 127.0.0.1:{self.fallback}; root {served}; limit_rate 12m; }}"""))
        self.nginx = subprocess.Popen(["nginx", "-c", conf, "-p", self.work],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        say(f"nginx serving {served} on 127.0.0.1:{self.primary} (primary) "
            f"and 127.0.0.1:{self.fallback} (fallback), 12 MB/s per connection")

    def sign_release(self, served, package):
        """A demo key (made once, beside the served folder) signs both manifests;
        the program trusts only that key (VARNEL_RELEASE_KEYS of the test build)."""
        key = os.path.join(self.work, "demo-release-key.pem")
        self.keys_file = os.path.join(self.work, "demo-release-keys.txt")
        if not os.path.exists(key):
            if os.path.exists(self.keys_file):
                os.remove(self.keys_file)
            release_key.main(["--id", "demo-1", "--out", key, "--keys-file", self.keys_file])
        for manifest in (make_package.PRIMARY_MANIFEST, make_package.FALLBACK_MANIFEST):
            path = sign_release.sign(key, self.keys_file, "demo-1", os.path.join(served, manifest),
                                     package, 1)
            say(f"signed release statement {path}")

    def stop_serving(self):
        if self.nginx and self.nginx.poll() is None:
            self.nginx.send_signal(signal.SIGTERM)
            self.nginx.wait(timeout=10)

    def trusted_keys(self):
        """The keys file the program trusts: the demo key's with --sign, the
        operator's with --keys; none (unsigned releases) otherwise."""
        keys = self.keys_file if self.args.sign else self.args.keys
        return {"VARNEL_RELEASE_KEYS": windows_path(os.path.abspath(keys))} if keys else {}

    def launch(self):
        start = os.path.join(self.work, "start")
        shutil.rmtree(start, ignore_errors=True)
        os.makedirs(start)
        shutil.copy(os.path.join(self.build, "bin", "plov_kesto_Varnel.exe"), start)
        if os.path.exists(self.record):
            os.remove(self.record)
        env = self.env(VARNEL_PRIMARY_ROOT=f"http://127.0.0.1:{self.primary}/",
                       VARNEL_FALLBACK_ROOT=f"http://127.0.0.1:{self.fallback}/",
                       VARNEL_LOGIN_URL=f"http://127.0.0.1:{self.primary}/gamelogin_s.html",
                       VARNEL_LAUNCHER_SECONDS="5",
                       **self.trusted_keys())
        say(f"starting {windows_path(start)}\\plov_kesto_Varnel.exe; its log:")
        process = subprocess.Popen([self.wine_run, os.path.join(start, "plov_kesto_Varnel.exe")],
                                   cwd=start, env=env, stdout=subprocess.PIPE)
        # The program writes its log in the system code page (936).
        echo = threading.Thread(target=lambda: [print("     " + line.decode("gbk", "replace"), end="", flush=True)
                                                for line in process.stdout], daemon=True)
        echo.start()
        self.screenshot_mid_download(start, process)
        process.wait(timeout=1800)
        echo.join(timeout=10)
        deadline = time.monotonic() + 60
        while not os.path.exists(self.record) and time.monotonic() < deadline:
            time.sleep(0.2)

    def screenshot_mid_download(self, start, process):
        shot = os.path.join(self.work, "mid-download.png")
        deadline = time.monotonic() + 120
        while process.poll() is None and time.monotonic() < deadline:
            if any(n.endswith(".tmp") for n in os.listdir(start)):
                time.sleep(2)
                display = os.environ.get("DISPLAY") or open(os.path.join(self.build, "xvfb.display")).read().strip()
                subprocess.run(["import", "-display", display, "-window", "root", shot],
                               stderr=subprocess.DEVNULL)
                say(f"screenshot taken mid-download: {shot}")
                return
            time.sleep(0.2)

    def reg_query(self):
        out = subprocess.run([self.wine_run, "reg", "query", UNINSTALL_KEY, "/reg:32"],
                             capture_output=True).stdout.decode("utf-8", "replace")
        return [line.strip() for line in out.splitlines() if "REG_SZ" in line]

    def report(self):
        entry = self.reg_query()
        say("uninstall entry " + UNINSTALL_KEY + (":" if entry else ": none"))
        for line in entry:
            print("     " + line)
        folder = next((l.split("REG_SZ", 1)[1].strip() for l in entry if l.startswith("InstallLocation")), "")
        if folder:
            say(f"install folder {folder} (on this machine: {unix_path(self.prefix, folder)})")
            for root, _, files in os.walk(unix_path(self.prefix, folder)):
                for name in sorted(files)[:6]:
                    print("     " + os.path.join(root, name))
        say("shortcuts:")
        for link in shortcut_paths(self.prefix):
            if os.path.isdir(link):
                for name in os.listdir(link):
                    print("     " + os.path.join(link, name))
            elif os.path.exists(link):
                print("     " + link)
        if os.path.exists(self.record):
            with open(self.record, encoding="utf-8") as f:
                say("the demo game's Launcher.exe started:\n" + "".join("     " + l for l in f))
        else:
            say("Launcher.exe was not started")

    def uninstall(self):
        entry = self.reg_query()
        command = next((l.split("REG_SZ", 1)[1].strip() for l in entry if l.startswith("UninstallString")), "")
        if not command:
            say("nothing installed: run the demo without --uninstall first")
            return 1
        exe = program_of(command)
        say(f"running the uninstall entry's command: {command}")
        log = os.path.join(self.work, "boxes.log")
        if os.path.exists(log):
            os.remove(log)
        watcher = subprocess.Popen([self.wine_run, os.path.join(self.build, "bin", "mbwatch.exe"), "--log",
                                    windows_path(log), "--answer", "OK", "--count", "2", "--timeout", "120"])
        time.sleep(1)
        subprocess.run([self.wine_run, exe, "uninstall"], cwd=self.work)
        watcher.wait(timeout=150)
        with open(log, encoding="utf-8") as f:
            for line in f:
                caption, _, _, text = line.rstrip("\n").split("\t", 3)
                say(f"message box '{caption}': {text} (answered OK)")
        say("uninstall entry after removal: " + ("still there" if self.reg_query() else "gone"))
        return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--size-mib", type=int, default=200)
    parser.add_argument("--uninstall", action="store_true")
    parser.add_argument("--sign", action="store_true",
                        help="sign the release with a demo key and run the program trusting only it")
    parser.add_argument("--served", help="staging: serve this folder (the operator's own release) "
                                         "instead of the demo package")
    parser.add_argument("--keys", help="staging: the keys file the program trusts (as the "
                                       "shipping exe's, VARNEL_RELEASE_KEYS of the test build)")
    args = parser.parse_args()
    if args.sign and (args.served or args.keys):
        parser.error("--sign makes a demo release; staging (--served, --keys) takes yours")
    demo = Demo(args)
    os.makedirs(demo.work, exist_ok=True)
    demo.start_display()
    try:
        if args.uninstall:
            return demo.uninstall()
        demo.serve()
        demo.launch()
        demo.report()
        return 0
    finally:
        demo.stop_serving()
        if not os.environ.get("DISPLAY"):
            demo.stop_display()


if __name__ == "__main__":
    sys.exit(main())
