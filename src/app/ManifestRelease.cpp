#include "app/ManifestRelease.h"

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
    ManifestBuffer buffer;  // a statement is well under the manifest's 512 characters
    bool refused = false;
    if (!FetchSmallText(buffer, ReleaseStatementAddress(manifestAddress), &refused,
                        route))
        return refused ? ReleaseVerdict::Malformed : ReleaseVerdict::Missing;
    uint8_t manifestSha256[32];
    if (!Sha256Of(manifestText.data(), manifestText.size(), manifestSha256))
        return ReleaseVerdict::ManifestDigest;
    return CheckReleaseStatement(buffer, manifestSha256, manifestSize, installedRelease, keys,
                                 VerifyReleaseSignature, statement);
}
