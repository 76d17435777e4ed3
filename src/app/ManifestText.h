// The manifest "Download.cfg": one comma-separated record naming the package.
// No window headers: it also builds natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ManifestFields {
    std::string remoteFolder;  // field 0
    std::string fileName;      // field 1
    uint32_t size = 0;         // field 2
    std::string expectedMd5;   // field 3, up to the next "," or the end
};

// The manifest buffer holds this many characters plus the NUL.
constexpr size_t MANIFEST_CAPACITY = 512;

// Splits at "," (runs of commas count as one); false with fewer than 4 fields.
bool ParseManifest(const std::string& text, ManifestFields& fields);

// True for a name that stays inside the folder it is joined to: not empty,
// not "." or "..", no "\", "/" or ":".
bool IsPlainFileName(const std::string& name);

// Decimal by the C library's rules (leading blanks, optional sign, digits up
// to the first non-digit, none gives 0), kept to its low 32 bits.
uint32_t ParsePackageSize(const std::string& field);
