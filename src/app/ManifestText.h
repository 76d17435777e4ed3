// The manifest "Download.cfg": one comma-separated record naming the package.
// No window headers: it also builds natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ManifestFields {
    std::wstring remoteFolder;  // field 0, decoded
    std::wstring fileName;      // field 1, decoded
    uint32_t size = 0;          // field 2
    std::string expectedMd5;    // field 3, in lower case
    std::string record;         // "field 0,field 1" as delivered (DownloadTask::record)
};

// The manifest buffer holds this many characters plus the NUL.
constexpr size_t kManifestCapacity = 512;

// The UTF-8 byte-order mark: a manifest that begins with it is read as
// UTF-8 on every system, any other in the system's ANSI code page.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Splits at "," (runs of commas count as one), decodes the folder and the
// file name to UTF-16 (see kUtf8Mark) and checks every field; false
// for anything that is not a manifest: fewer than 4 fields, a folder piece or
// file name that does not decode or is not a plain Windows name, a size that ParsePackageSize
// refuses, a digest that ParseDigest refuses. Fields after the fourth are
// ignored.
bool ParseManifest(const std::string& text, ManifestFields& fields);

// A decimal number from 1 to 4294967295 (the package's offsets are 32-bit),
// digits only; anything else is refused.
bool ParsePackageSize(const std::string& field, uint32_t& size);

// 32 hexadecimal digits in either case, followed by nothing but CR, LF, blanks
// and tabs (a manifest saved with Windows line ends); gives them in lower case.
bool ParseDigest(const std::string& field, std::string& digest);
