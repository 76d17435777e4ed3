"""HTTPS for end-to-end tests: a test CA and server certificates made with
python3-cryptography, the package server behind TLS on 127.0.0.1, and the
test CA in (and out of) the Wine prefix's machine root store. The same CA
issues code-signing certificates for the exe's signature."""
import datetime
import hashlib
import os
import ssl
import subprocess
import sys
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.serialization import pkcs12
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
import package_server  # noqa: E402

ROOT_STORE_KEY = r"HKLM\Software\Microsoft\SystemCertificates\Root\Certificates"
CERT_PROP_ID = 32  # the serialised store element that holds the encoded certificate
HANDSHAKE_SECONDS = 20
# Wine 8's crypt32 joins a certificate signature's r and s as they are
# encoded, without padding them to the key's 32 bytes, so one whose r or s
# is shorter (about 1 in 128) fails to verify there (Windows pads them).
# ECDSA signs with a random nonce: each signing tries afresh.
SIGNING_TRIES = 64


def _name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def _certificate(subject, key, issuer, issuer_key, days, ca, host=None, usage=None):
    """`usage`: an extended key usage (code signing, time-stamping: critical, as RFC 3161 asks)."""
    now = datetime.datetime.now(datetime.timezone.utc)
    start, end = (now - datetime.timedelta(days=30), now - datetime.timedelta(days=1)) \
        if days < 0 else (now - datetime.timedelta(hours=1), now + datetime.timedelta(days=days))
    builder = (x509.CertificateBuilder().subject_name(_name(subject)).issuer_name(issuer)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(start).not_valid_after(end)
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if host:
        builder = (builder.add_extension(x509.SubjectAlternativeName([x509.DNSName(host)]), False)
                   .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), False))
    if usage:
        builder = builder.add_extension(x509.ExtendedKeyUsage([usage]),
                                        usage == ExtendedKeyUsageOID.TIME_STAMPING)
    for _ in range(SIGNING_TRIES):
        cert = builder.sign(issuer_key, hashes.SHA256())
        if all(part.bit_length() > 248 for part in decode_dss_signature(cert.signature)):
            return cert
    raise AssertionError(f"no full-width signature in {SIGNING_TRIES} signings")


class TestCa:
    """A CA of its own, whose name says which test made it."""

    def __init__(self, name):
        self.key = ec.generate_private_key(ec.SECP256R1())
        self.cert = _certificate(name, self.key, _name(name), self.key, 30, ca=True)

    def der(self):
        return self.cert.public_bytes(serialization.Encoding.DER)

    def server_context(self, host, days=30):
        """A TLS server context with a certificate for `host` from this CA
        (already expired when days < 0)."""
        key = ec.generate_private_key(ec.SECP256R1())
        cert = _certificate(host, key, self.cert.subject, self.key, days, ca=False, host=host)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        with tempfile.NamedTemporaryFile("wb", suffix=".pem") as pem:
            pem.write(key.private_bytes(serialization.Encoding.PEM,
                                        serialization.PrivateFormat.PKCS8,
                                        serialization.NoEncryption()))
            pem.write(cert.public_bytes(serialization.Encoding.PEM))
            pem.write(self.cert.public_bytes(serialization.Encoding.PEM))
            pem.flush()
            context.load_cert_chain(pem.name)
        return context


    def pem(self):
        return self.cert.public_bytes(serialization.Encoding.PEM)

    def code_signer(self, folder, subject, password):
        """A code-signing certificate from this CA for a new RSA 3072 key,
        written into `folder` in each form the bundle takes: {"cert", "key"
        (PEM, unencrypted), "encrypted key" (PEM, under `password`), "pkcs12"
        (under `password`), "password file", "chain" (this CA, PEM)}."""
        key = rsa.generate_private_key(public_exponent=65537, key_size=3072)
        cert = _certificate(subject, key, self.cert.subject, self.key, 30, ca=False,
                            usage=ExtendedKeyUsageOID.CODE_SIGNING)
        pem = serialization.Encoding.PEM
        pkcs8 = serialization.PrivateFormat.PKCS8
        locked = serialization.BestAvailableEncryption(password.encode())
        contents = {  # name: (file, bytes)
            "cert": ("signer.pem", cert.public_bytes(pem)),
            "key": ("signer-key.pem", key.private_bytes(pem, pkcs8, serialization.NoEncryption())),
            "encrypted key": ("signer-key-locked.pem", key.private_bytes(pem, pkcs8, locked)),
            "pkcs12": ("signer.p12",
                       pkcs12.serialize_key_and_certificates(b"signer", key, cert, None, locked)),
            "password file": ("password.txt", password.encode() + b"\n"),
            "chain": ("ca.pem", self.pem()),
        }
        paths = {}
        for name, (file, data) in contents.items():
            paths[name] = os.path.join(folder, file)
            with open(paths[name], "wb") as f:
                f.write(data)
        return paths


    def time_stamp_server(self, folder):
        """An RFC 3161 time-stamp authority on 127.0.0.1 with a certificate from
        this CA (`openssl ts -reply` answers each query); its address is
        url(server)."""
        key = rsa.generate_private_key(public_exponent=65537, key_size=3072)
        cert = _certificate("Varnel test time-stamp authority", key, self.cert.subject, self.key,
                            30, ca=False, usage=ExtendedKeyUsageOID.TIME_STAMPING)
        files = {name: os.path.join(folder, "tsa-" + name) for name in ("key.pem", "cert.pem",
                                                                          "serial", "openssl.cnf")}
        with open(files["key.pem"], "wb") as f:
            f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                      serialization.NoEncryption()))
        with open(files["cert.pem"], "wb") as f:
            f.write(cert.public_bytes(serialization.Encoding.PEM))
        with open(files["serial"], "w", encoding="ascii") as f:
            f.write("01\n")
        with open(files["openssl.cnf"], "w", encoding="ascii") as f:
            f.write(f"[tsa]\ndefault_tsa = test_tsa\n[test_tsa]\nserial = {files['serial']}\n"
                    "signer_digest = sha256\ndefault_policy = 1.3.6.1.4.1.4146.2.3\n"
                    "digests = sha256, sha384, sha512\naccuracy = secs:1\nordering = yes\n"
                    "tsa_name = no\ness_cert_id_chain = no\ness_cert_id_alg = sha256\n")
        server = ThreadingHTTPServer(("127.0.0.1", 0), _TimeStampHandler)
        server.files = files
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server


class _TimeStampHandler(BaseHTTPRequestHandler):
    def do_POST(self):  # noqa: N802 (the server's name for it)
        query = self.rfile.read(int(self.headers["Content-Length"]))
        files = self.server.files
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", files["openssl.cnf"],
                                "-queryfile", "/dev/stdin", "-inkey", files["key.pem"],
                                "-signer", files["cert.pem"], "-out", "/dev/stdout"],
                               input=query, capture_output=True, check=True).stdout
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


class TlsPackageServer(ThreadingHTTPServer):
    """The package server's handler behind TLS. The n-th accepted connection
    gets contexts[n] (the last one from then on), so a test can change the
    certificate mid-launch; `handshakes` counts completed TLS handshakes."""

    daemon_threads = True

    def get_request(self):
        sock, address = super().get_request()
        sock.settimeout(HANDSHAKE_SECONDS)
        try:
            context = self.contexts[min(self.accepted, len(self.contexts) - 1)]
            self.accepted += 1
            tls = context.wrap_socket(sock, server_side=True)
        except (OSError, ssl.SSLError):
            sock.close()
            raise
        tls.settimeout(None)
        with self.state.lock:
            self.handshakes += 1
        return tls, address


def start_tls_server(root, contexts):
    server = TlsPackageServer(("127.0.0.1", 0), package_server.Handler)
    server.root = root
    server.state = package_server.State()
    server.contexts = contexts
    server.accepted = 0
    server.handshakes = 0
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def _thumbprint(der):
    return hashlib.sha1(der).hexdigest().upper()


def trust_in_prefix(harness, ca):
    """Adds the CA to the machine's root store of the harness's Wine prefix."""
    der = ca.der()
    blob = (CERT_PROP_ID.to_bytes(4, "little") + (1).to_bytes(4, "little")
            + len(der).to_bytes(4, "little") + der)
    code, out = harness.reg("add", ROOT_STORE_KEY + "\\" + _thumbprint(der), "/v", "Blob",
                            "/t", "REG_BINARY", "/d", blob.hex(), "/f")
    assert code == 0, out


def distrust_in_prefix(harness, ca):
    harness.reg("delete", ROOT_STORE_KEY + "\\" + _thumbprint(ca.der()), "/f")
