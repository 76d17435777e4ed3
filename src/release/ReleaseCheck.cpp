/*
 * Decides whether a release statement vouches for a manifest, stopping at the first check that
 * fails. The statement's own key id picks the key, and its digest, size, expiry and release number
 * are compared only once the signature over them has verified.
 */
#include "release/ReleaseCheck.h"

#include <cstring>
#include <ctime>

namespace {

int64_t SystemClock() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

const char* ReleaseVerdictName(ReleaseVerdict verdict)
{
    switch (verdict) {
    case ReleaseVerdict::Verified: return "verified";
    case ReleaseVerdict::Missing: return "missing";
    case ReleaseVerdict::Malformed: return "malformed";
    case ReleaseVerdict::UnknownKey: return "unknown key";
    case ReleaseVerdict::BadSignature: return "bad signature";
    case ReleaseVerdict::ManifestDigest: return "manifest digest";
    case ReleaseVerdict::PackageSize: return "package size";
    case ReleaseVerdict::Expired: return "expired";
    case ReleaseVerdict::Rollback: return "rollback";
    }
    return "unknown";
}

// Returns a reference, so assigning to the result replaces the clock for later checks.
ReleaseClock& ReleaseClockSeam()
{
    static ReleaseClock clock = SystemClock;
    return clock;
}

ReleaseVerdict CheckReleaseStatement(const std::string& text, const uint8_t manifestSha256[32],
                                     uint32_t manifestSize, uint64_t installedRelease,
                                     const std::vector<ReleaseKey>& keys,
                                     SignatureVerifier verify, ReleaseStatement& statement)
{
    // The statement stays filled in when a later check refuses it, so callers must go by the
    // verdict.
    if (!ParseReleaseStatement(text, statement)) return ReleaseVerdict::Malformed;
    const ReleaseKey* key = FindReleaseKey(keys, statement.keyId);
    if (!key) return ReleaseVerdict::UnknownKey;
    const auto* signedBytes = reinterpret_cast<const uint8_t*>(text.data());
    // The signature covers the first signedLength bytes of the text as received, not a rebuilt
    // form.
    if (!verify(key->point, signedBytes, statement.signedLength, statement.signature))
        return ReleaseVerdict::BadSignature;
    if (std::memcmp(statement.manifestSha256, manifestSha256, 32) != 0)
        return ReleaseVerdict::ManifestDigest;
    if (statement.packageSize != manifestSize) return ReleaseVerdict::PackageSize;
    // An expiry of 1,000,000 still counts at 1,086,400 and fails one second later.
    if (statement.hasExpiry &&
        ReleaseClockSeam()() > statement.expiresUtc + kReleaseClockSlackSeconds)
        return ReleaseVerdict::Expired;
    // With 0 installed, no release number is below it, so this check passes.
    if (statement.release < installedRelease) return ReleaseVerdict::Rollback;
    return ReleaseVerdict::Verified;
}
