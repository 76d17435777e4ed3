#include "release/ReleaseKeyRing.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The compiled-in keys file's text (empty: a build without keys), generated
// by CMake from VARNEL_RELEASE_KEYS.
constexpr char kBuiltInKeys[] =
#include "ReleaseKeysText.inc"
    ;

// The file named by the environment, in builds that honour it; empty else.
std::string KeysFileFromEnvironment()
{
#if VARNEL_ADDRESS_OVERRIDES
    const char* value = std::getenv("VARNEL_RELEASE_KEYS");
    if (value && *value) return value;
#endif
    return "";
}

void TakeKeys(const std::string& text, ReleaseKeyRing& ring)
{
    if (!ParseReleaseKeys(text, ring.keys)) {
        ring.keys.clear();
        ring.problem = "not a keys file";
    } else if (ring.keys.empty()) {
        ring.problem = "no key in it";
    }
}

}  // namespace

ReleaseKeyRing LoadReleaseKeys()
{
    ReleaseKeyRing ring;
    const std::string file = KeysFileFromEnvironment();
    if (file.empty()) {
        ring.required = kBuiltInKeys[0] != '\0';
        ring.origin = "built in";
        if (ring.required) TakeKeys(kBuiltInKeys, ring);
        return ring;
    }
    ring.required = true;
    ring.origin = file;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        ring.problem = "cannot be read";
        return ring;
    }
    std::ostringstream text;
    text << in.rdbuf();
    TakeKeys(text.str(), ring);
    return ring;
}
