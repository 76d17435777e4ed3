// The MD5 text of test bytes, fed in pieces of `piece` bytes (0: all at once).
#pragma once

#include <algorithm>
#include <string>

#include "app/Md5.h"

inline std::string HexOf(const std::string& bytes, size_t piece = 0)
{
    Md5 md5;
    if (piece == 0) piece = bytes.empty() ? 1 : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += piece)
        md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    uint8_t digest[16];
    md5.Final(digest);
    return Md5ToHex(digest);
}
