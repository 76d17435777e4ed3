#!/usr/bin/env python3
"""End-to-end tests of what the elevated launcher trusts: HTTPS servers only
with a certificate the system's root store vouches for, no proxy from the
environment, no DLL from its own folder, no install folder that is a link,
and a box when another program holds the one-launcher lock. The real
plov_kesto_Varnel.exe under Wine and Xvfb, with package servers (plain and
TLS) on 127.0.0.1 and the message-box watcher.

Usage: trust_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import shutil
import socket
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import CLOSE, INSTALL_FAILED, PACKAGE_FOLDER, TITLE, Harness, run_e2e  # noqa: E402
import make_package  # noqa: E402  (the harness put tools/ on the path)
import tls_fixtures  # noqa: E402

BUILD = None
LOCKED_ELSEWHERE = ("WARNING!", "另一个登录器正在运行,请关闭它后重新运行程序")
LOCK_NAME = r"Global\CalvornWebGame.brisk-kesto.launcher"
# System DLLs the exe imports that are not KnownDLLs, and so could be taken
# from the program's folder.
PLANTED_DLLS = ("bcrypt", "crypt32", "dbghelp", "gdiplus", "iphlpapi", "msimg32", "secur32",
                "winhttp", "wintrust")
PROXY_VARIABLES = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                   "ALL_PROXY")


class ConnectionCounter:
    """A listener on 127.0.0.1 that counts connections and closes each: the
    proxy the environment names."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(1.0)
        self.connections = 0
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            self.connections += 1
            conn.close()

    def url(self):
        return f"http://127.0.0.1:{self.sock.getsockname()[1]}/"

    def stop(self):
        self.running = False
        self.thread.join()
        self.sock.close()


class TrustTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.trusted_ca = tls_fixtures.TestCa("Varnel test root (trusted)")
        cls.unknown_ca = tls_fixtures.TestCa("Varnel test root (unknown)")

    def setUp(self):
        self.harnesses = []
        # No login page: the web control is no part of these checks, and under
        # Wine it takes a proxy from the environment and asks about bad
        # certificates in boxes of its own (on Windows it uses the system's
        # proxy settings).
        self.extra_env = {"VARNEL_LOGIN_URL": "about:blank"}

    def tearDown(self):
        for h in list(self.harnesses):
            self.finish(h)

    def finish(self, h):
        h.cleanup()
        tls_fixtures.distrust_in_prefix(h, self.trusted_ca)
        self.harnesses.remove(h)

    # ---- helpers -------------------------------------------------------------
    def harness(self, case=""):
        """A fresh harness with its watcher; cleaned up after the test."""
        name = self.id().split(".")[-1] + (f"-{case}" if case else "")
        h = Harness(BUILD, os.path.join(BUILD, "e2e-trust", name))
        original = h.environment
        h.environment = lambda extra=None: original({**self.extra_env, **(extra or {})})
        self.harnesses.append(h)
        h.start_watcher()
        return h

    def serve_primary_over_tls(self, h, *contexts):
        """The primary serves the same folder over HTTPS at localhost; the
        i-th connection gets contexts[i] (the last one from then on)."""
        tls = tls_fixtures.start_tls_server(h.served, list(contexts))
        self.extra_env["VARNEL_PRIMARY_ROOT"] = f"https://localhost:{tls.server_address[1]}/"
        h.primary.shutdown()
        h.primary.server_close()
        h.primary = tls
        return tls

    def package_requests(self, server, h):
        return server.state.counts.get("/" + PACKAGE_FOLDER + "/" + h.package_name, 0)

    def assert_installed(self, h, out=""):
        self.assertEqual(h.boxes(), [])
        self.assertIsNotNone(h.launcher_record(), "Launcher.exe was not started:\n" + out)
        self.assertIsNotNone(h.install_dir(), "no uninstall entry")

    # ---- HTTPS -----------------------------------------------------------------
    def test_an_https_server_whose_certificate_the_root_store_vouches_for_delivers(self):
        h = self.harness()
        tls_fixtures.trust_in_prefix(h, self.trusted_ca)
        tls = self.serve_primary_over_tls(h, self.trusted_ca.server_context("localhost"))
        h.make_package(size_mib=5, folder=PACKAGE_FOLDER)
        _, out = h.run()
        self.assert_installed(h, out)
        self.assertEqual(tls.state.counts.get("/" + make_package.PRIMARY_MANIFEST), 1)
        self.assertGreaterEqual(self.package_requests(tls, h), 3)
        self.assertEqual(h.fallback.state.counts, {})

    def test_an_https_server_with_a_bad_certificate_gets_no_request(self):
        # (case, the CA, the certificate's host, its days of validity)
        cases = (("unknown-ca", self.unknown_ca, "localhost", 30),
                 ("wrong-host", self.trusted_ca, "other.invalid", 30),
                 ("expired", self.trusted_ca, "localhost", -1))
        for case, ca, host, days in cases:
            with self.subTest(case):
                h = self.harness(case)
                tls_fixtures.trust_in_prefix(h, self.trusted_ca)
                tls = self.serve_primary_over_tls(h, ca.server_context(host, days))
                h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
                h.make_package(size_mib=3, folder=PACKAGE_FOLDER, fallback=True)
                _, out = h.run()
                # Refused after the handshake, before any request: the
                # fallback delivered everything.
                self.assertGreaterEqual(tls.handshakes, 1, case)
                self.assertEqual(tls.state.counts, {}, case)
                self.assert_installed(h, out)
                self.assertGreaterEqual(self.package_requests(h.fallback, h), 2, case)
                self.finish(h)

    def test_the_download_units_check_the_certificate_too(self):
        h = self.harness()
        tls_fixtures.trust_in_prefix(h, self.trusted_ca)
        # The manifest's connection is vouched for; every later one is not.
        tls = self.serve_primary_over_tls(h, self.trusted_ca.server_context("localhost"),
                                          self.unknown_ca.server_context("localhost"))
        h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
        h.make_package(size_mib=3, folder=PACKAGE_FOLDER, fallback=True)
        _, out = h.run()
        self.assertEqual(tls.state.counts, {"/" + make_package.PRIMARY_MANIFEST: 1})
        self.assertGreaterEqual(tls.handshakes, 2)
        self.assert_installed(h, out)
        self.assertGreaterEqual(self.package_requests(h.fallback, h), 2)

    # ---- proxies -----------------------------------------------------------------
    def test_a_proxy_named_in_the_environment_gets_no_request(self):
        proxy = ConnectionCounter()
        try:
            self.extra_env.update({name: proxy.url() for name in PROXY_VARIABLES})
            h = self.harness()
            h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
            _, out = h.run()
            self.assert_installed(h, out)
            self.assertGreaterEqual(self.package_requests(h.primary, h), 2)
            self.assertEqual(proxy.connections, 0)
        finally:
            proxy.stop()

    # ---- DLLs beside the program ------------------------------------------------------
    def test_system_dll_names_beside_the_program_are_not_loaded(self):
        record = os.path.join(BUILD, "e2e-trust", "dll-load-record.txt")
        if os.path.exists(record):
            os.remove(record)
        # Native first: Wine then searches as Windows does, the program's
        # folder before the system folder.
        overrides = ",".join(PLANTED_DLLS) + "=n,b;winemenubuilder.exe=d"
        self.extra_env.update({"WINEDLLOVERRIDES": overrides,
                               "VARNEL_LOAD_RECORD": "Z:" + record.replace("/", "\\")})
        h = self.harness()
        stub = os.path.join(BUILD, "bin", "load_record.dll")
        for name in PLANTED_DLLS:
            shutil.copy(stub, os.path.join(h.start_dir, name + ".dll"))
        # HTTPS, so that the TLS and certificate DLLs are in use too.
        tls_fixtures.trust_in_prefix(h, self.trusted_ca)
        self.serve_primary_over_tls(h, self.trusted_ca.server_context("localhost"))
        h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
        _, out = h.run()
        loaded = open(record).read() if os.path.exists(record) else ""
        self.assertEqual(loaded, "")
        self.assert_installed(h, out)

    # ---- the install folder ----------------------------------------------------------
    def test_an_install_folder_or_parent_that_is_a_link_is_refused(self):
        games = os.path.join(BUILD, "wineprefix", "drive_c", "CalvornWebGame")
        for case, link in (("folder", os.path.join(games, "brisk-kesto")), ("parent", games)):
            with self.subTest(case):
                h = self.harness(case)
                elsewhere = os.path.join(h.work, "elsewhere")
                os.makedirs(elsewhere)
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.symlink(elsewhere, link)
                try:
                    h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
                    process = h.start()
                    h.wait_for(lambda: h.boxes(), what="the install-failure box")
                    h.window(TITLE, command=CLOSE)
                    process.wait(timeout=60)
                    self.assertEqual(h.box_texts(), [INSTALL_FAILED])
                    self.assertEqual(os.listdir(elsewhere), [])
                    self.assertIsNone(h.uninstall_entry())
                    self.assertIsNone(h.launcher_record())
                finally:
                    os.remove(link)
                    if os.path.isdir(games) and not os.listdir(games):
                        os.rmdir(games)
                self.finish(h)

    # ---- the one-launcher lock ---------------------------------------------------------
    def test_a_lock_held_by_a_program_without_a_window_is_reported(self):
        h = self.harness()
        h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
        holder = subprocess.Popen([h.wine_run, os.path.join(BUILD, "bin", "lock_holder.exe"),
                                   LOCK_NAME, "120"], env=h.environment(),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            h.run(timeout=120)
            self.assertEqual(h.box_texts(), [LOCKED_ELSEWHERE])
            self.assertEqual(h.primary.state.counts, {})  # nothing fetched
            self.assertIsNone(h.launcher_record())
        finally:
            holder.kill()
            holder.wait()


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
