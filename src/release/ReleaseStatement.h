// The signed release statement "Download.cfg.sig" that lies beside each
// manifest. ASCII, every line ended by LF, these lines in this order (the
// expires line may be left out):
//   varnel-release 3
//   release <decimal from 1 up; the operator raises it with every publication>
//   manifest-sha256 <64 lower-case hex digits>
//   package-size <decimal byte count, at most 4294967295>
//   package-sha256 <64 lower-case hex digits>
//   expires <UTC time as 2027-06-30T00:00:00Z>
//   chunk-sha256 <64 lower-case hex digits>, one line per 2 MiB chunk of the
//                package in chunk order (ChunkCount of the size: none for
//                an empty package, the last one over the shorter rest)
//   key <key id>
//   signature <base64 of the 64-byte r||s>
// Version 2 is the same without the chunk lines (and with any size up to
// 19 digits); it still counts, but its package cannot be checked chunk by
// chunk. The signature covers every byte before the line "signature ". No
// window headers: it also builds natively (and is fuzzed there).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "download/ChunkFlagTable.h"

using Sha256Digest = std::array<uint8_t, 32>;

struct ReleaseStatement {
    int version = 0;      // 2 or 3, as its first line says
    uint64_t release = 0;  // the publication's number, 1 up
    uint8_t manifestSha256[32] = {};
    uint64_t packageSize = 0;
    uint8_t packageSha256[32] = {};
    bool hasExpiry = false;
    int64_t expiresUtc = 0;  // seconds since 1970-01-01T00:00:00Z
    std::vector<Sha256Digest> chunkSha256;  // version 3: one per chunk; version 2: none
    std::string keyId;
    uint8_t signature[64] = {};  // r || s, big-endian each
    size_t signedLength = 0;     // the bytes of the text the signature covers
};

// The longest key id: printable ASCII without blanks.
constexpr size_t kMaxKeyIdLength = 64;

// The longest statement the format allows for a package of up to
// 4 GiB - 1 bytes: every field at its longest, with an expiry and the
// 2048 chunk lines. The fetch takes no more.
constexpr size_t kChunkLineLength = sizeof("chunk-sha256 ") - 1 + 64 + 1;
constexpr size_t kMaxStatementChunks = ChunkCount(0xFFFFFFFFu);  // 2048
constexpr size_t kMaxStatementLength =
    sizeof("varnel-release 3\n") - 1 + sizeof("release 9999999999999999999\n") - 1 +
    sizeof("manifest-sha256 \n") - 1 + 64 + sizeof("package-size 4294967295\n") - 1 +
    sizeof("package-sha256 \n") - 1 + 64 + sizeof("expires 2027-06-30T00:00:00Z\n") - 1 +
    kMaxStatementChunks * kChunkLineLength + sizeof("key \n") - 1 + kMaxKeyIdLength +
    sizeof("signature \n") - 1 + 88;

// Parses a whole statement; false for anything that departs from the format
// by one byte (CR, a missing or extra line, upper-case hex, a leading zero,
// a date that does not exist, base64 not in its canonical form, in version 3
// a chunk line more or less than the size has chunks, or a size above
// 4294967295), and for the first version of the format, which carried no
// release number.
bool ParseReleaseStatement(const std::string& text, ReleaseStatement& statement);

// True when `digest` is the signed SHA-256 of chunk `index` of the package;
// false for an index past the last chunk and for a version 2 statement,
// which signs no chunk.
bool ChunkDigestMatches(const ReleaseStatement& statement, uint32_t index,
                        const uint8_t digest[32]);

// "2027-06-30T00:00:00Z" as seconds since the epoch; false for any other form
// or for a date or time of day that does not exist.
bool ParseUtcTime(const std::string& text, int64_t& seconds);

// A key id: 1 to kMaxKeyIdLength printable ASCII characters, no blank.
bool IsKeyId(const std::string& text);
