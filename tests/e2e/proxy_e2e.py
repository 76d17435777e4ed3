#!/usr/bin/env python3
"""End-to-end tests of the proxy the downloads take: the real
plov_kesto_Varnel.exe under Wine and Xvfb, with a forward proxy of the test
tools on 127.0.0.1 (tests/helpers/forward_proxy.py) and the settings written where
Windows keeps them (DefaultConnectionSettings as Internet Options writes
it, WinHttpSettings as netsh does). The package servers are named by names
nothing resolves (pkg-primary.invalid, pkg-fallback.invalid), which only the
proxy maps to the servers on 127.0.0.1; so whatever arrives came through it.

Usage: proxy_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    CLOSE, PACKAGE_FOLDER, TITLE, Harness, fresh_cases, make_release_keys, run_e2e, windows_path)
import forward_proxy  # noqa: E402  (the harness put tests/helpers/ on the path)
import make_package  # noqa: E402
import package_server  # noqa: E402
import proxy_settings  # noqa: E402
import tls_fixtures  # noqa: E402

BUILD = None
KEY_ID = "operator-1"
MANIFEST_FAILED = ("WARNING!", "配置文件下载错误,请重新运行程序")
PROXY_LOGIN = ("WARNING!", "代理服务器要求登录,无法连接,请检查网络设置")
PRIMARY_NAME, FALLBACK_NAME = "pkg-primary.invalid", "pkg-fallback.invalid"
USER_VALUE = (proxy_settings.INTERNET_OPTIONS_KEY, "DefaultConnectionSettings")
MACHINE_VALUE = (proxy_settings.WINHTTP_KEY, "WinHttpSettings")


class ProxyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys_file, cls.key = make_release_keys(os.path.join(BUILD, "e2e-proxy", "keys"), KEY_ID)

    def setUp(self):
        self.proxies = []
        self.extra_servers = []
        self.h = Harness(BUILD, os.path.join(BUILD, "e2e-proxy", self.id().split(".")[-1]))
        # The login page is no part of these checks (the web control has
        # its own proxy handling).
        self.h.extra_env = {"VARNEL_LOGIN_URL": "about:blank"}
        self.h.start_watcher()

    def tearDown(self):
        if getattr(self, "trusted_ca", None):
            tls_fixtures.distrust_in_prefix(self.h, self.trusted_ca)
        for key, value in (USER_VALUE, MACHINE_VALUE):
            self.h.reg("delete", key, "/v", value, "/f")
        self.h.cleanup()
        for server in self.proxies + self.extra_servers:
            server.shutdown()
            server.server_close()

    # ---- helpers -------------------------------------------------------------
    def signed(self):
        self.h.extra_env["VARNEL_RELEASE_KEYS"] = windows_path(self.keys_file)
        return (self.key, KEY_ID)

    def proxy(self, mode="pass", host="127.0.0.1"):
        """A forward proxy that maps the two server names to the harness's
        servers; returns (server, "host:port" as the settings name it)."""
        names = {PRIMARY_NAME: self.h.primary.server_address[:2],
                 FALLBACK_NAME: self.h.fallback.server_address[:2]}
        server = forward_proxy.start_proxy(mode, names, host)
        self.proxies.append(server)
        port = server.server_address[1]
        return server, (f"[{host}]:{port}" if ":" in host else f"{host}:{port}")

    def name_servers(self):
        """The servers by names only the proxy resolves."""
        self.h.extra_env.update({"VARNEL_PRIMARY_ROOT": f"http://{PRIMARY_NAME}/",
                                 "VARNEL_FALLBACK_ROOT": f"http://{FALLBACK_NAME}/"})

    def write_value(self, where, blob):
        key, value = where
        code, out = self.h.reg("add", key, "/v", value, "/t", "REG_BINARY", "/d", blob.hex(), "/f")
        self.assertEqual(code, 0, out)

    def package_path(self):
        return "/" + PACKAGE_FOLDER + "/" + self.h.package_name

    def run_until_box(self):
        """Starts the program, waits for its first box, closes the window;
        returns (seconds to the box, the program's log)."""
        began = time.monotonic()
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), timeout=90, what="a message box")
        seconds = time.monotonic() - began
        self.h.window(TITLE, command=CLOSE)
        out, _ = process.communicate(timeout=60)
        return seconds, out.decode(self.h.codec, "replace")

    def assert_installed(self, out):
        self.assertEqual(self.h.box_texts(), [], out)
        self.assertIsNotNone(self.h.launcher_record(), "Launcher.exe was not started:\n" + out)
        self.assertIsNotNone(self.h.install_dir(), "no uninstall entry")

    def assert_not_installed(self):
        self.assertIsNone(self.h.launcher_record(), "Launcher.exe was started")
        self.assertIsNone(self.h.install_dir(), "an uninstall entry was written")

    def assert_came_through(self, proxy, signed=True):
        """The manifest, its statement and every range came through the
        proxy by their absolute addresses, over kept connections, and the
        requests read as direct ones do."""
        targets = proxy.state.targets("GET")
        manifest = f"http://{PRIMARY_NAME}/" + make_package.PRIMARY_MANIFEST
        self.assertEqual(targets.count(manifest), 1, targets)
        self.assertEqual(targets.count(manifest + ".sig"), 1 if signed else 0, targets)
        package = f"http://{PRIMARY_NAME}" + self.package_path().replace(" ", "%20")
        ranges = [r for r in proxy.state.requests if r[2] == package]
        self.assertGreaterEqual(len(ranges), 3)
        self.assertTrue(all(forward_proxy.header(r[3], "range") for r in ranges))
        # Two units over kept connections: far fewer connections than requests.
        self.assertLessEqual(len({r[0] for r in ranges}), 2 + 1)
        for request in proxy.state.requests:
            self.assertIsNone(forward_proxy.header(request[3], "proxy-connection"), request)
        self.assertEqual(self.h.primary.state.counts.get(self.package_path()), len(ranges))

    # ---- where the proxy comes from ---------------------------------------------
    def test_the_internet_options_proxy_carries_a_signed_release(self):
        proxy, address = self.proxy()
        self.name_servers()
        self.write_value(USER_VALUE, proxy_settings.internet_options(
            proxy=address, bypass="<local>;*.example.com"))
        self.h.make_package(size_mib=5, folder=PACKAGE_FOLDER, sign=self.signed())
        _, out = self.h.run()
        self.assert_installed(out)
        self.assert_came_through(proxy)
        self.assertIn(f"Proxy for http://{PRIMARY_NAME}/ : {address} (Internet Options)", out)

    def test_a_configuration_script_names_the_proxy(self):
        proxy, address = self.proxy()
        self.name_servers()
        with open(os.path.join(self.h.served, "proxy.pac"), "w") as f:
            f.write('function FindProxyForURL(url, host) {\n'
                    '  if (dnsDomainIs(host, ".invalid")) return "PROXY %s; DIRECT";\n'
                    '  return "DIRECT";\n}\n' % address)
        script = self.h.url(self.h.primary) + "proxy.pac"
        self.write_value(USER_VALUE, proxy_settings.internet_options(script=script))
        self.h.make_package(size_mib=5, folder=PACKAGE_FOLDER, sign=self.signed())
        _, out = self.h.run()
        self.assert_installed(out)
        self.assert_came_through(proxy)
        self.assertIn(f"Proxy for http://{PRIMARY_NAME}/ : {address}", out)
        self.assertIn(f"(Internet Options, script {script})", out)

    def test_the_machine_wide_proxy_carries_an_unsigned_release(self):
        proxy, address = self.proxy()
        self.name_servers()
        self.write_value(MACHINE_VALUE, proxy_settings.winhttp(address, "<local>"))
        self.h.make_package(size_mib=5, folder=PACKAGE_FOLDER)
        _, out = self.h.run()
        self.assert_installed(out)
        self.assert_came_through(proxy, signed=False)
        self.assertIn(f"Proxy for http://{PRIMARY_NAME}/ : {address} (WinHTTP machine proxy; "
                      "the user's Internet Options are not used: releases are unsigned)", out)

    def test_an_unsigned_build_does_not_take_the_users_proxy(self):
        proxy, address = self.proxy()
        self.name_servers()
        self.write_value(USER_VALUE, proxy_settings.internet_options(proxy=address))
        self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
        _, out = self.run_until_box()
        self.assertEqual(self.h.box_texts(), [MANIFEST_FAILED], out)
        self.assert_not_installed()
        self.assertEqual(proxy.state.connections, 0)
        self.assertIn(f"Proxy for http://{PRIMARY_NAME}/ : direct (no proxy set; the user's "
                      "Internet Options are not used: releases are unsigned)", out)

    def test_servers_the_bypass_list_names_are_reached_directly(self):
        proxy, address = self.proxy(mode="refuse")
        self.write_value(USER_VALUE, proxy_settings.internet_options(
            proxy=address, bypass="pkg.example.com;127.0.0.1"))
        self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, sign=self.signed())
        _, out = self.h.run()
        self.assert_installed(out)
        self.assertEqual(proxy.state.connections, 0)
        self.assertGreaterEqual(self.h.primary.state.counts.get(self.package_path(), 0), 2)
        self.assertIn("(Internet Options, bypass list)", out)

    def test_https_goes_through_the_proxy_by_connect_with_the_same_certificate_check(self):
        self.trusted_ca = tls_fixtures.TestCa("Varnel test root (trusted)")
        unknown_ca = tls_fixtures.TestCa("Varnel test root (unknown)")
        cases = (("trusted", self.trusted_ca), ("unknown-ca", unknown_ca))
        for case, ca in fresh_cases(self, cases):
            with self.subTest(case):
                tls_fixtures.trust_in_prefix(self.h, self.trusted_ca)
                tls = tls_fixtures.start_tls_server(
                    self.h.served, [ca.server_context(PRIMARY_NAME)])
                self.extra_servers.append(tls)
                proxy, address = self.proxy()
                proxy.state.names[PRIMARY_NAME] = tls.server_address[:2]
                # The fallback direct, named by the bypass list.
                self.h.extra_env.update({"VARNEL_PRIMARY_ROOT": f"https://{PRIMARY_NAME}/",
                                         "VARNEL_FALLBACK_ROOT": self.h.url(self.h.fallback)})
                self.write_value(USER_VALUE, proxy_settings.internet_options(
                    proxy=address, bypass="127.0.0.1"))
                self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, sign=self.signed())
                self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, fallback=True,
                                    sign=self.signed())
                _, out = self.h.run()
                self.assert_installed(out)
                self.assertIn(f"{PRIMARY_NAME}:443", proxy.state.targets("CONNECT"))
                if case == "trusted":
                    self.assertGreaterEqual(tls.state.counts.get(self.package_path(), 0), 2)
                    self.assertEqual(self.h.fallback.state.counts, {})
                else:
                    # Refused after the tunnel's handshake, before any request.
                    self.assertEqual(tls.state.counts, {})
                    self.assertGreaterEqual(
                        self.h.fallback.state.counts.get(self.package_path(), 0), 2)

    # ---- proxies that fail ------------------------------------------------------------
    def test_a_failing_proxy_passes_to_the_next_one_the_settings_name(self):
        failing, failing_address = self.proxy(mode="fail")
        proxy, address = self.proxy()
        self.name_servers()
        self.write_value(USER_VALUE, proxy_settings.internet_options(
            proxy=f"{failing_address};{address}"))
        self.h.make_package(size_mib=5, folder=PACKAGE_FOLDER, sign=self.signed())
        _, out = self.h.run()
        self.assert_installed(out)
        # The failing one was asked once; the round kept to the next.
        self.assertEqual(failing.state.targets(),
                         [f"http://{PRIMARY_NAME}/" + make_package.PRIMARY_MANIFEST])
        self.assert_came_through(proxy)
        self.assertIn(f"Proxy failed : http://{failing_address} status 502", out)

    def test_a_server_whose_only_proxy_refuses_counts_as_not_reached(self):
        proxy, address = self.proxy(mode="refuse")
        # The primary only through the proxy; the fallback named by the bypass list.
        self.h.extra_env.update({"VARNEL_PRIMARY_ROOT": f"http://{PRIMARY_NAME}/",
                                 "VARNEL_FALLBACK_ROOT": self.h.url(self.h.fallback)})
        self.write_value(USER_VALUE, proxy_settings.internet_options(
            proxy=address, bypass="127.0.0.1"))
        self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, fallback=True, sign=self.signed())
        _, out = self.h.run()
        self.assert_installed(out)
        self.assertGreaterEqual(proxy.state.connections, 1)
        self.assertGreaterEqual(self.h.fallback.state.counts.get(self.package_path(), 0), 2)

    def test_a_proxy_asking_for_a_login_that_cannot_be_given_ends_the_round(self):
        # Basic, and the Windows logins, which Wine's SSPI cannot give
        # without winbind (bench/probes/proxy_probe.sh).
        for mode in fresh_cases(self, ("basic", "windows")):
            with self.subTest(mode):
                proxy, address = self.proxy(mode=mode)
                self.name_servers()
                self.write_value(USER_VALUE, proxy_settings.internet_options(proxy=address))
                self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, sign=self.signed())
                self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, fallback=True,
                                    sign=self.signed())
                seconds, out = self.run_until_box()
                self.assertEqual(self.h.box_texts(), [PROXY_LOGIN], out)
                self.assertLess(seconds, 30)
                self.assert_not_installed()
                # One request (and libcurl's one answer to a Windows login
                # offer at most): no retry loop, the fallback not asked.
                manifest = f"http://{PRIMARY_NAME}/" + make_package.PRIMARY_MANIFEST
                self.assertLessEqual(len(proxy.state.requests), 2, proxy.state.requests)
                self.assertEqual(set(proxy.state.targets()), {manifest})
                self.assertIn(f"Proxy asks for a login that cannot be given : {address} "
                              "status 407", out)

    # ---- IPv6 -------------------------------------------------------------------------
    def test_servers_reachable_over_ipv6_only(self):
        for case in fresh_cases(self, ("direct", "proxy")):
            with self.subTest(case):
                primary = package_server.start_server(self.h.served, host="::1")
                self.extra_servers.append(primary)
                root = f"http://[::1]:{primary.server_address[1]}/"
                self.h.extra_env.update({"VARNEL_PRIMARY_ROOT": root})
                if case == "proxy":
                    proxy, address = self.proxy(host="::1")
                    self.write_value(USER_VALUE, proxy_settings.internet_options(proxy=address))
                self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, sign=self.signed())
                _, out = self.h.run()
                self.assert_installed(out)
                self.assertGreaterEqual(primary.state.counts.get(self.package_path(), 0), 2)
                if case == "proxy":
                    # By CONNECT: libcurl cannot write an IPv6 literal's
                    # absolute address (TransferHandle.cpp).
                    self.assertGreaterEqual(
                        proxy.state.targets("CONNECT").count(root[len("http://"):-1]), 2)
                    self.assertIn(f"Proxy for {root} : {address} (Internet Options)", out)


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
