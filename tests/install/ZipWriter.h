// Builds zip archives in memory for the extraction tests: stored entries,
// deflated entries (as deflate's uncompressed blocks), folder entries, any
// other method number, entries whose stated size differs from their data,
// and entries with data descriptors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    std::string data;
    uint16_t method = 0;          // 0 stored, 8 deflated, anything else raw
    int64_t statedSize = -1;      // the size the directory claims; -1 = data's
    bool corruptDeflate = false;  // a deflate stream with an invalid block
    int64_t statedPacked = -1;    // the packed size both headers claim; -1 = the body's
    uint16_t flags = 0;           // general purpose flags (bit 11: the name is UTF-8)
    // Sizes and CRC after the data (flag bit 3): 0 in the local header, a
    // data descriptor behind the body, the real ones in the directory.
    bool descriptor = false;
};

enum class ZipEnd {
    Classic,  // the end record alone
    Zip64,    // the zip64 end record, its locator, and 0xFFFF counts in the end record
};

// The archive's bytes; with a base, they are meant to lie that far into the
// file (the offsets count from the file's start, the bytes before are not
// part of any entry).
std::string BuildZip(const std::vector<ZipEntry>& entries, ZipEnd end = ZipEnd::Classic,
                     uint32_t base = 0);

inline ZipEntry Stored(const std::string& name, const std::string& data)
{
    return ZipEntry{name, data, 0, -1, false};
}
inline ZipEntry Deflated(const std::string& name, const std::string& data)
{
    return ZipEntry{name, data, 8, -1, false};
}
// A stored entry whose name is UTF-8 and flagged so (bit 11).
inline ZipEntry StoredUtf8(const std::string& name, const std::string& data)
{
    ZipEntry entry{name, data, 0, -1, false};
    entry.flags = 1u << 11;
    return entry;
}
inline ZipEntry WithDescriptor(ZipEntry entry)
{
    entry.descriptor = true;
    return entry;
}
inline ZipEntry FolderEntry(const std::string& name)
{
    return ZipEntry{name, std::string(), 0, -1, false};
}
