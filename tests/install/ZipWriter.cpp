#include "NarrowPaths.h"
#include "ZipWriter.h"

#include <algorithm>

namespace {

constexpr size_t kBlockLimit = 65535;  // bytes in one uncompressed deflate block

uint32_t Crc32(const std::string& data)
{
    static uint32_t table[256];
    if (table[1] == 0)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Deflate's uncompressed blocks: valid deflate data any inflater accepts.
void PutDeflateStoredBlocks(std::string& out, const std::string& data)
{
    size_t done = 0;
    do {
        size_t piece = std::min(data.size() - done, kBlockLimit);
        bool last = done + piece == data.size();
        out += static_cast<char>(last ? 1 : 0);
        Put16(out, static_cast<uint32_t>(piece));
        Put16(out, static_cast<uint32_t>(~piece & 0xFFFF));
        out.append(data, done, piece);
        done += piece;
    } while (done < data.size());
}

const char kInvalidDeflate[] = "\x07\x00\x00\xFF\xFF";  // block type 3 does not exist

size_t StoredSize(const ZipEntry& entry)
{
    if (entry.method != 8) return entry.data.size();
    if (entry.corruptDeflate) return sizeof kInvalidDeflate - 1;
    size_t blocks = std::max<size_t>((entry.data.size() + kBlockLimit - 1) / kBlockLimit, 1);
    return entry.data.size() + 5 * blocks;
}

void PutBody(std::string& out, const ZipEntry& entry)
{
    if (entry.method != 8)
        out += entry.data;
    else if (entry.corruptDeflate)
        out.append(kInvalidDeflate, sizeof kInvalidDeflate - 1);
    else
        PutDeflateStoredBlocks(out, entry.data);
}

constexpr uint16_t kDescriptorFlag = 1u << 3;

void PutCrcAndSizes(std::string& out, const ZipEntry& entry, uint32_t crc)
{
    Put32(out, crc);
    Put32(out,
          static_cast<uint32_t>(entry.statedPacked >= 0 ? entry.statedPacked : StoredSize(entry)));
    Put32(out, static_cast<uint32_t>(entry.statedSize >= 0 ? entry.statedSize : entry.data.size()));
}

// The fields shared by the local header and the central directory record;
// `later`: the local header of an entry with a data descriptor.
void PutCommon(std::string& out, const ZipEntry& entry, uint32_t crc, bool later = false)
{
    Put16(out, 20);  // version needed
    Put16(out, entry.flags | (entry.descriptor ? kDescriptorFlag : 0));
    Put16(out, entry.method);
    Put16(out, 0);     // time
    Put16(out, 0x21);  // date: 1980-01-01
    if (later)
        out.append(12, '\0');
    else
        PutCrcAndSizes(out, entry, crc);
    Put16(out, static_cast<uint32_t>(entry.name.size()));
    Put16(out, 0);  // extra field
}

void Put64(std::string& out, uint64_t value)
{
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}

// The zip64 end record and its locator, as zip writes them past 65,535 entries.
void PutZip64End(std::string& zip, uint64_t entries, uint64_t centralSize, uint64_t centralOffset)
{
    uint64_t recordOffset = zip.size();
    Put32(zip, 0x06064b50);
    Put64(zip, 44);  // the record's size after this field
    Put16(zip, 45);  // version made by
    Put16(zip, 45);  // version needed
    Put32(zip, 0);   // this disk
    Put32(zip, 0);   // disk of the central directory
    Put64(zip, entries);
    Put64(zip, entries);
    Put64(zip, centralSize);
    Put64(zip, centralOffset);
    Put32(zip, 0x07064b50);
    Put32(zip, 0);  // disk of the zip64 end record
    Put64(zip, recordOffset);
    Put32(zip, 1);  // disks
}

}  // namespace

std::string BuildZip(const std::vector<ZipEntry>& entries, ZipEnd end, uint32_t base)
{
    size_t total = 22;
    for (const ZipEntry& entry : entries) total += StoredSize(entry) + 2 * entry.name.size() + 92;
    std::string zip;
    zip.reserve(total);  // one allocation: the big test entries are tens of MiB
    std::string central;
    for (const ZipEntry& entry : entries) {
        uint32_t crc = Crc32(entry.data);
        uint32_t offset = base + static_cast<uint32_t>(zip.size());
        Put32(zip, 0x04034b50);
        PutCommon(zip, entry, crc, entry.descriptor);
        zip += entry.name;
        PutBody(zip, entry);
        if (entry.descriptor) {
            Put32(zip, 0x08074b50);
            PutCrcAndSizes(zip, entry, crc);
        }

        Put32(central, 0x02014b50);
        Put16(central, 20);  // version made by
        PutCommon(central, entry, crc);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        bool folder = !entry.name.empty() && entry.name.back() == '/';
        Put32(central, folder ? 0x10 : 0);
        Put32(central, offset);
        central += entry.name;
    }
    uint32_t centralOffset = base + static_cast<uint32_t>(zip.size());
    zip += central;
    uint32_t count = static_cast<uint32_t>(entries.size());
    if (end == ZipEnd::Zip64) {
        PutZip64End(zip, count, central.size(), centralOffset);
        count = 0xFFFF;
    }
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, count);
    Put16(zip, count);
    Put32(zip, static_cast<uint32_t>(central.size()));
    Put32(zip, centralOffset);
    Put16(zip, 0);
    return zip;
}
