// Whether a manifest's file name or folder piece is one plain Windows name: a
// name that stays inside the folder it is joined to and that Windows takes
// as an ordinary file, not a device. The rules work on the UTF-16 form: in
// code page 936 the trail byte of a double-byte character may be 0x5C ("\"),
// and such names are valid. No window headers: it also builds natively.
#pragma once

#include <string>

// Not empty, not "." or "..", no "\ / : * ? \" < > |", no control character,
// not a reserved device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$,
// CONOUT$, in any case, with or without an extension), no trailing dot or blank.
bool IsPlainName(const std::wstring& name);

// A remote folder: pieces separated by "/" (empty pieces are skipped, as the
// download address skips them), each a plain name.
bool IsPlainFolder(const std::wstring& folder);
