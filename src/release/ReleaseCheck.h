// Whether a release statement lets a manifest count: the decision, apart
// from the signature arithmetic (a seam: CNG in the program, anything in a
// native build) and from the clock (a seam the tests set). No window
// headers: it also builds natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "release/ReleaseKeys.h"
#include "release/ReleaseStatement.h"

// Each reason a manifest is refused; Verified lets it count.
enum class ReleaseVerdict {
    Verified,
    Missing,         // no statement could be fetched beside the manifest
    Malformed,       // the statement's text is not the format
    UnknownKey,      // signed by a key this build does not trust
    BadSignature,    // the signature does not verify under that key
    ManifestDigest,  // the manifest is not the one signed for
    PackageSize,     // the manifest's size differs from the signed package's
    Expired,         // past its expiry, even with the clock slack
    Rollback,        // older than the release this machine has installed
};

// The reason as the log names it ("missing", "bad signature", ...).
const char* ReleaseVerdictName(ReleaseVerdict verdict);

// A player's clock may be off by this much either way: a statement counts
// until this long after its expiry.
constexpr int64_t kReleaseClockSlackSeconds = 24 * 60 * 60;

// True when `signature` (r || s) is a valid ECDSA P-256 signature with
// SHA-256 of the `length` bytes at `data` under the public `point`.
using SignatureVerifier = bool (*)(const uint8_t point[65], const uint8_t* data, size_t length,
                                   const uint8_t signature[64]);

// Seconds since 1970-01-01T00:00:00Z; std::time unless a test replaced it.
using ReleaseClock = int64_t (*)();
ReleaseClock& ReleaseClockSeam();

// Checks a fetched statement against the manifest it lies beside and the
// release installed here (0: none): format (in version 3 also a chunk line
// per chunk of the signed size), key, signature, manifest digest, package
// size, expiry, release number, in that order (the first failure is the
// verdict). The installed release itself counts: that is a reinstall.
// Fills `statement` as parsed.
ReleaseVerdict CheckReleaseStatement(const std::string& text, const uint8_t manifestSha256[32],
                                     uint32_t manifestSize, uint64_t installedRelease,
                                     const std::vector<ReleaseKey>& keys,
                                     SignatureVerifier verify, ReleaseStatement& statement);
