// The public keys a build trusts for signed releases, as written in a keys
// file: one key a line, "<key id> <base64 of the 65-byte uncompressed ECDSA
// P-256 point>". No window headers: it also builds natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReleaseKey {
    std::string id;
    uint8_t point[65];  // 0x04, X, Y
};

// Parses a keys file. Empty lines and lines starting with "#" are skipped, a
// CR before the LF is allowed. False when any other line is not a key (a bad
// id, a point that is not 65 bytes starting with 0x04) or an id repeats.
bool ParseReleaseKeys(const std::string& text, std::vector<ReleaseKey>& keys);

// The key of that id, or nullptr.
const ReleaseKey* FindReleaseKey(const std::vector<ReleaseKey>& keys, const std::string& id);
