// The release statement "Download.cfg.sig" as the server sends it, and the
// decision on it. The format is canonical, so an accepted statement written
// out again from its parsed fields gives back the very bytes; the signature
// covers exactly the bytes before its own line; version 3 holds exactly a
// chunk digest per 2 MiB chunk of the package, and each matches only its
// own chunk; and the verdict is the first
// failing check in the documented order (format, key, signature, manifest
// digest, package size, expiry with a day's slack, release number against
// the installed one). The verifier's answer, the manifest's digest and size,
// the installed release and the clock come from the input's length.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "app/Md5.h"
#include "release/ReleaseCheck.h"

namespace {

constexpr char kKnownKey[] = "release-2026";
constexpr int64_t kNow = 1800000000;  // 2027-01-15

std::string Base64(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < size; i += 3) {
        uint32_t group = bytes[i] << 16 | (i + 1 < size ? bytes[i + 1] << 8 : 0) |
                         (i + 2 < size ? bytes[i + 2] : 0);
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += i + 1 < size ? kDigits[group >> 6 & 63] : '=';
        text += i + 2 < size ? kDigits[group & 63] : '=';
    }
    return text;
}

// Seconds since the epoch as "2027-06-30T00:00:00Z" (days to civil date).
std::string UtcTime(int64_t seconds)
{
    int64_t days = seconds / 86400, rest = seconds % 86400;
    days += 719468;
    int64_t era = days / 146097, dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

std::string SignedPart(const ReleaseStatement& s)
{
    std::string text = "varnel-release " + std::to_string(s.version) + "\nrelease " +
                       std::to_string(s.release) + "\nmanifest-sha256 " +
                       DigestToHex(s.manifestSha256, 32) + "\npackage-size " +
                       std::to_string(s.packageSize) + "\npackage-sha256 " +
                       DigestToHex(s.packageSha256, 32) + "\n";
    if (s.hasExpiry) text += "expires " + UtcTime(s.expiresUtc) + "\n";
    for (const Sha256Digest& chunk : s.chunkSha256)
        text += "chunk-sha256 " + DigestToHex(chunk.data(), 32) + "\n";
    return text + "key " + s.keyId + "\n";
}

// Version 3 signs one digest per chunk of the package, version 2 none; each
// chunk's digest matches only itself and nothing past the last chunk does.
void CheckChunks(const ReleaseStatement& s)
{
    FUZZ_CHECK(s.version == 2 || s.version == 3);
    if (s.version == 2) {
        FUZZ_CHECK(s.chunkSha256.empty());
    } else {
        FUZZ_CHECK(s.packageSize <= 0xFFFFFFFFu);
        const uint32_t size = static_cast<uint32_t>(s.packageSize);
        FUZZ_CHECK(s.chunkSha256.size() == size / CHUNK_SIZE + (size % CHUNK_SIZE != 0));
    }
    for (uint32_t i = 0; i < s.chunkSha256.size(); ++i) {
        Sha256Digest other = s.chunkSha256[i];
        other[i % 32] ^= 1;
        FUZZ_CHECK(ChunkDigestMatches(s, i, s.chunkSha256[i].data()));
        FUZZ_CHECK(!ChunkDigestMatches(s, i, other.data()));
    }
    const uint8_t any[32] = {};
    FUZZ_CHECK(!ChunkDigestMatches(s, static_cast<uint32_t>(s.chunkSha256.size()), any));
}

// What the verifier was handed, and its answer for this run.
const std::string* g_text = nullptr;
bool g_signatureHolds = false;

bool Verify(const uint8_t[65], const uint8_t* data, size_t length, const uint8_t[64])
{
    FUZZ_CHECK(data == reinterpret_cast<const uint8_t*>(g_text->data()));
    FUZZ_CHECK(g_text->compare(length, 10, "signature ") == 0);
    return g_signatureHolds;
}

int64_t FixedClock() { return kNow; }

ReleaseVerdict Expected(const ReleaseStatement& s, bool parsed, const uint8_t manifest[32],
                        uint32_t size, uint64_t installed)
{
    if (!parsed) return ReleaseVerdict::Malformed;
    if (s.keyId != kKnownKey) return ReleaseVerdict::UnknownKey;
    if (!g_signatureHolds) return ReleaseVerdict::BadSignature;
    if (std::memcmp(s.manifestSha256, manifest, 32) != 0) return ReleaseVerdict::ManifestDigest;
    if (s.packageSize != size) return ReleaseVerdict::PackageSize;
    if (s.hasExpiry && kNow > s.expiresUtc + kReleaseClockSlackSeconds)
        return ReleaseVerdict::Expired;
    if (s.release < installed) return ReleaseVerdict::Rollback;
    return ReleaseVerdict::Verified;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    ReleaseStatement parsed;
    bool accepted = ParseReleaseStatement(text, parsed);
    if (accepted) {
        std::string signedPart = SignedPart(parsed);
        FUZZ_CHECK(parsed.signedLength == signedPart.size());
        FUZZ_CHECK(signedPart + "signature " + Base64(parsed.signature, 64) + "\n" == text);
        CheckChunks(parsed);
    }

    // The manifest matches the statement's digest and size, or differs in one.
    uint8_t manifest[32] = {};
    if (accepted) std::memcpy(manifest, parsed.manifestSha256, 32);
    if (size % 3 == 1) manifest[size % 32] ^= 1;
    uint32_t manifestSize = static_cast<uint32_t>(parsed.packageSize) + (size % 5 == 1 ? 1 : 0);
    // The installed release is the statement's own, one above or one below it.
    uint64_t installed = accepted ? parsed.release + size % 3 - 1 : size % 4;
    ReleaseKey key = {kKnownKey, {0x04}};
    g_text = &text;
    g_signatureHolds = size % 7 != 3;
    ReleaseClockSeam() = FixedClock;
    ReleaseStatement checked;
    ReleaseVerdict verdict = CheckReleaseStatement(text, manifest, manifestSize, installed,
                                                   std::vector<ReleaseKey>{key}, Verify, checked);
    FUZZ_CHECK(verdict == Expected(parsed, accepted, manifest, manifestSize, installed));
    return 0;
}
