// The signed release statement beside a manifest: fetched from the same
// server right after the manifest and checked against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "release/ReleaseCheck.h"

struct ServerRoute;

// The statement's address: the manifest's with ".sig" appended.
std::string ReleaseStatementAddress(const std::string& manifestAddress);

// Fetches "Download.cfg.sig" beside the manifest at `manifestAddress` and
// checks it against the manifest's text (its bytes as served) and size
// field and the release installed here (0: none) under `keys`; Missing when
// it could not be fetched, Malformed when it is longer than
// kMaxStatementLength. It comes by the manifest's route (FetchSmallText).
// On Verified, `statement` holds the package's signed size and SHA-256 and,
// for version 3, its chunks' SHA-256.
ReleaseVerdict FetchReleaseStatement(const std::string& manifestAddress,
                                     const std::string& manifestText, uint32_t manifestSize,
                                     uint64_t installedRelease,
                                     const std::vector<ReleaseKey>& keys,
                                     ReleaseStatement& statement,
                                     ServerRoute* route = nullptr);
