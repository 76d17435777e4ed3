#!/usr/bin/env python3
"""The package server speaks HTTP as nginx does: Content-Range on every 206,
Accept-Ranges, 416 with "bytes */size" past the end, HEAD without a body."""
import http.client
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
import package_server  # noqa: E402

SIZE = 1000
DATA = bytes(i % 251 for i in range(SIZE))

# method, range header, status, body, Content-Range, Accept-Ranges
CASES = [
    ("GET",  None,              200, DATA,       None,                 "bytes"),
    ("GET",  "bytes=0-99",      206, DATA[:100], "bytes 0-99/1000",    "bytes"),
    ("GET",  "bytes=900-",      206, DATA[900:], "bytes 900-999/1000", "bytes"),
    ("GET",  "bytes=990-2000",  206, DATA[990:], "bytes 990-999/1000", "bytes"),
    ("GET",  "bytes=1000-1099", 416, None,       "bytes */1000",       None),
    ("HEAD", None,              200, b"",        None,                 "bytes"),
    ("HEAD", "bytes=10-19",     206, b"",        "bytes 10-19/1000",   "bytes"),
]


class PackageServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.root.name, "p.bin"), "wb") as f:
            f.write(DATA)
        cls.server = package_server.start_server(cls.root.name)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.root.cleanup()

    def ask(self, method, rng, path="/p.bin"):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1], timeout=10)
        connection.request(method, path, headers={"Range": rng} if rng else {})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_answers_as_nginx_does(self):
        for method, rng, status, body, content_range, accept in CASES:
            with self.subTest(method=method, range=rng):
                response, got = self.ask(method, rng)
                self.assertEqual(response.status, status)
                if body is not None:
                    self.assertEqual(got, body)
                self.assertEqual(response.getheader("Content-Range"), content_range)
                self.assertEqual(response.getheader("Accept-Ranges"), accept)
                if method == "HEAD":  # the GET's length, no body
                    expected = SIZE if status == 200 else 10
                    self.assertEqual(response.getheader("Content-Length"), str(expected))

    def test_norange_is_a_server_without_ranges(self):
        self.server.state.set_fault("/p.bin", "norange*1")
        response, got = self.ask("GET", "bytes=0-99")
        self.assertEqual((response.status, got), (200, DATA))
        self.assertIsNone(response.getheader("Accept-Ranges"))
        self.assertIsNone(response.getheader("Content-Range"))


if __name__ == "__main__":
    unittest.main()
