/*
 * Turns the text of a keys file into a list of keys and finds a key by its id. ParseReleaseKeys
 * skips empty and comment lines and hands the others to ParseKeyLine; FindReleaseKey doubles as
 * its check for repeated ids.
 */
#include "release/ReleaseKeys.h"

#include <cstring>

#include "release/Base64.h"
#include "release/ReleaseStatement.h"

namespace {

constexpr uint8_t kUncompressedPoint = 0x04;

bool ParseKeyLine(const std::string& line, ReleaseKey& key)
{
    size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    key.id = line.substr(0, blank);
    std::vector<uint8_t> point;
    if (!IsKeyId(key.id) || !DecodeBase64(line.substr(blank + 1), point) ||
        point.size() != sizeof key.point || point[0] != kUncompressedPoint)
        return false;
    std::memcpy(key.point, point.data(), sizeof key.point);
    return true;
}

}  // namespace

bool ParseReleaseKeys(const std::string& text, std::vector<ReleaseKey>& keys)
{
    keys.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        ReleaseKey key;
        // The keys taken before a bad line stay in the list; TakeKeys clears it in that case.
        if (!ParseKeyLine(line, key) || FindReleaseKey(keys, key.id)) return false;
        keys.push_back(key);
    }
    return true;
}

// The pointer leads into the vector, so it holds only until the vector is changed or destroyed.
const ReleaseKey* FindReleaseKey(const std::vector<ReleaseKey>& keys, const std::string& id)
{
    for (const ReleaseKey& key : keys)
        if (key.id == id) return &key;
    return nullptr;
}
