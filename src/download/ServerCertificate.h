// The check of an HTTPS server's certificate, with the system's own chain
// engine and root store.
#pragma once

#include <string>

// True when the certificate the server sent in the TLS session
// `securityContext` (Schannel's CtxtHandle) chains to a root the system
// trusts, is valid now, is meant for server authentication and names `host`.
// Revocation: a certificate whose issuer reports it revoked is refused; when
// the revocation state cannot be learnt (no list named, list server offline)
// the certificate counts as not revoked, as browsers do.
bool IsServerCertificateTrusted(void* securityContext, const std::string& host);
