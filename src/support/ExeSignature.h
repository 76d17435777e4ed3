// The Authenticode signature of the running exe, for the log's first lines:
// whether Windows takes it as valid and whose it is. Support reads there
// whether a player runs the exe the operator signed.
#pragma once

#include <windows.h>

#include <string>

// What WinVerifyTrust says of the file `path` ("valid, signed by <name>",
// "none", "not valid (<why>, 0x...), signed by <name>"). No network: the
// chain is built from what the machine holds (no revocation check, no
// download of missing issuers), so it never waits on a server.
std::wstring ExeSignatureText(const std::wstring& path);
// The same for the running exe, as the log line "Signature : ...".
std::wstring ExeSignatureLine();
