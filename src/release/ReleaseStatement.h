// The signed release statement "Download.cfg.sig" that lies beside each
// manifest. ASCII, every line ended by LF, these lines in this order (the
// expires line may be left out):
//   varnel-release 2
//   release <decimal from 1 up; the operator raises it with every publication>
//   manifest-sha256 <64 lower-case hex digits>
//   package-size <decimal byte count>
//   package-sha256 <64 lower-case hex digits>
//   expires <UTC time as 2027-06-30T00:00:00Z>
//   key <key id>
//   signature <base64 of the 64-byte r||s>
// The signature covers every byte before the line "signature ". No window
// headers: it also builds natively (and is fuzzed there).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReleaseStatement {
    uint64_t release = 0;  // the publication's number, 1 up
    uint8_t manifestSha256[32] = {};
    uint64_t packageSize = 0;
    uint8_t packageSha256[32] = {};
    bool hasExpiry = false;
    int64_t expiresUtc = 0;  // seconds since 1970-01-01T00:00:00Z
    std::string keyId;
    uint8_t signature[64] = {};  // r || s, big-endian each
    size_t signedLength = 0;     // the bytes of the text the signature covers
    // SHA-256 of each 2 MiB chunk of the package, in order; empty for a
    // statement that carries none.
    std::vector<std::array<uint8_t, 32>> chunkSha256;
};

// Whether the statement names chunk `index` with exactly this digest.
bool ChunkDigestMatches(const ReleaseStatement& statement, uint32_t index,
                        const uint8_t digest[32]);

// The longest key id: printable ASCII without blanks.
constexpr size_t kMaxKeyIdLength = 64;

// Parses a whole statement; false for anything that departs from the format
// by one byte (CR, a missing or extra line, upper-case hex, a leading zero,
// a date that does not exist, base64 not in its canonical form), and for the
// first version of the format, which carried no release number.
bool ParseReleaseStatement(const std::string& text, ReleaseStatement& statement);

// "2027-06-30T00:00:00Z" as seconds since the epoch; false for any other form
// or for a date or time of day that does not exist.
bool ParseUtcTime(const std::string& text, int64_t& seconds);

// A key id: 1 to kMaxKeyIdLength printable ASCII characters, no blank.
bool IsKeyId(const std::string& text);
