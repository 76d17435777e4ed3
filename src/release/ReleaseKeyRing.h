// Which keys this build trusts for signed releases. The keys file named by
// the CMake cache variable VARNEL_RELEASE_KEYS is compiled in; only in a
// build with the address overrides (the test and demo build, never the
// shipping one) does the environment variable VARNEL_RELEASE_KEYS, naming
// such a file, replace them.
#pragma once

#include <string>
#include <vector>

#include "release/ReleaseKeys.h"

struct ReleaseKeyRing {
    // Signed releases only: a manifest counts only with a verifying statement.
    bool required = false;
    std::vector<ReleaseKey> keys;
    // Where the keys came from ("built in" or the file's path) and, when the
    // text could not be read or parsed, why (then no key is trusted, and
    // signed releases are still required).
    std::string origin;
    std::string problem;
};

// Loads the keys in force; called once per manifest fetch.
ReleaseKeyRing LoadReleaseKeys();
