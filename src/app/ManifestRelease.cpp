/*
 * Fetches the signed statement that lies beside a manifest and has it checked against that
 * manifest. The statement must arrive first, then the manifest's digest is computed, and both go
 * to CheckReleaseStatement with the keys; its verdict is returned as it is.
 */
#include "app/ManifestRelease.h"

#include <cstring>

#include "app/ManifestFetch.h"
#include "release/ReleaseCrypto.h"

std::string ReleaseStatementAddress(const std::string& manifestAddress)
{
    return manifestAddress + ".sig";
}

ReleaseVerdict FetchReleaseStatement(const std::string& manifestAddress,
                                     const std::string& manifestText, uint32_t manifestSize,
                                     uint64_t installedRelease,
                                     const std::vector<ReleaseKey>& keys,
                                     ReleaseStatement& statement, ServerRoute* route)
{
    // Up to the longest statement (a package of 4 GiB - 1 bytes, 2048 chunk
    // lines): a longer body is refused as it arrives.
    std::string buffer(kMaxStatementLength + 1, '\0');
    bool refused = false;
    if (!FetchSmallText(&buffer[0], ReleaseStatementAddress(manifestAddress), &refused, route,
                        kMaxStatementLength))
        return refused ? ReleaseVerdict::Malformed : ReleaseVerdict::Missing;
    // The string was made at full capacity; it is cut to the body received, whose end strlen finds
    // because the fetch refuses a NUL inside it.
    buffer.resize(std::strlen(buffer.c_str()));
    uint8_t manifestSha256[32];
    if (!Sha256Of(manifestText.data(), manifestText.size(), manifestSha256))
        return ReleaseVerdict::ManifestDigest;
    return CheckReleaseStatement(buffer, manifestSha256, manifestSize, installedRelease, keys,
                                 VerifyReleaseSignature, statement);
}
