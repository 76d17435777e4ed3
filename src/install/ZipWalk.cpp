// The zip walk: zziplib's entry-level API over one open archive stream, and
// zlib for the deflated entries.
#include "install/ZipWalk.h"

#include <zzip/fetch.h>
#include <zzip/fseeko.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "encoding/AnsiToUtf16.h"
#include "encoding/PlainName.h"
#include "encoding/Utf8.h"

namespace {

constexpr unsigned kUtf8NameFlag = 1u << 11;  // general-purpose flag bit 11

struct EntryFree {
    void operator()(ZZIP_ENTRY* entry) const { zzip_entry_free(entry); }
};
using EntryCursor = std::unique_ptr<ZZIP_ENTRY, EntryFree>;

// Moves the cursor on; zziplib frees the entry itself at the end.
bool Advance(EntryCursor& cursor)
{
    cursor.reset(zzip_entry_findnext(cursor.release()));
    return cursor != nullptr;
}

// The entry's central-directory record, as the archive holds it: the first
// member of zziplib's entry (fseeko.h; its C++ form of the struct does not
// compile, so the record is reached through the C layout).
zzip_disk_entry* Record(ZZIP_ENTRY* entry) { return reinterpret_cast<zzip_disk_entry*>(entry); }

// The record's tail (name, extra field, comment) as zziplib read it from the
// directory: the member after the record, in the same C layout.
struct EntryLayout {
    zzip_disk_entry record;
    char* tail;
};
const char* RecordTail(ZZIP_ENTRY* entry) { return reinterpret_cast<EntryLayout*>(entry)->tail; }

bool IsDirectoryRecord(ZZIP_ENTRY* entry) { return zzip_disk_entry_check_magic(Record(entry)); }

unsigned long long UnpackedSize(ZZIP_ENTRY* entry)
{
    return zzip_disk_entry_get_usize(Record(entry));
}

unsigned long long PackedSize(ZZIP_ENTRY* entry)
{
    return zzip_disk_entry_get_csize(Record(entry));
}

// Sizes an entry can have: under 2 GiB, a stored entry packed as large as it
// unpacks, and a deflated entry with content packed in at least one byte.
// zziplib reads a stored entry by its unpacked size, past its own data when
// the two differ, and takes deflated data packed in no bytes for stored,
// leaking its inflate state.
bool HasUsableSizes(ZZIP_ENTRY* entry)
{
    unsigned long long unpacked = UnpackedSize(entry);
    unsigned long long packed = PackedSize(entry);
    if (unpacked >= kEntrySizeLimit || packed >= kEntrySizeLimit) return false;
    switch (zzip_disk_entry_get_compr(Record(entry))) {
    case ZZIP_IS_STORED: return packed == unpacked;
    case ZZIP_IS_DEFLATED: return packed > 0 || unpacked == 0;
    default: return true;  // refused by its method when it comes to be unpacked
    }
}

// What one walk reads through and writes to. `refused` tells a chunk the
// gate will never release from a read that failed.
struct Walk {
    FILE* archive;
    ExtractionSink& sink;
    char* buffer;
    size_t bufferSize;
    ChunkGate* gate;
    std::vector<unsigned char> input;  // packed bytes on their way to inflate
    bool refused = false;
};

constexpr size_t kInflateInput = 256 * 1024;
// zziplib looks for the end record in the archive's last 64 KiB and a few of
// its 8 KiB blocks before them.
constexpr uint64_t kEndRecordSearch = 96 * 1024;

bool AwaitBytes(Walk& walk, uint64_t offset, uint64_t length)
{
    if (walk.gate == nullptr || walk.gate->WaitForBytes(offset, length)) return true;
    walk.refused = true;
    return false;
}

// Reads exactly `size` bytes at `offset` once the gate has released them.
bool ReadAt(Walk& walk, uint64_t offset, void* into, size_t size)
{
    return AwaitBytes(walk, offset, size) &&
           fseeko(walk.archive, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(into, 1, size, walk.archive) == size;
}

// The most bytes to read at `offset` at once: up to `wanted`, and with a
// gate no further than the chunk's end, so that each chunk is used as soon
// as it is released.
size_t PieceAt(const Walk& walk, uint64_t offset, uint64_t wanted)
{
    if (walk.gate != nullptr) wanted = std::min(wanted, walk.gate->ChunkEnd(offset) - offset);
    return static_cast<size_t>(wanted);
}

uint32_t Le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// With a gate: waits for the archive's tail, finds the end record in it as
// zziplib does (the last signature), and waits for everything from the
// central directory it names to the end. zziplib then reads only released
// bytes while it walks the directory; a directory the end record misnames
// reads as no directory at all.
bool AwaitDirectory(Walk& walk)
{
    if (walk.gate == nullptr) return true;
    if (fseeko(walk.archive, 0, SEEK_END) != 0) return false;
    uint64_t size = static_cast<uint64_t>(ftello(walk.archive));
    uint64_t tailStart = size > kEndRecordSearch ? size - kEndRecordSearch : 0;
    // The last chunk first: the download brings it first.
    if (size > 0 && !AwaitBytes(walk, size - 1, 1)) return false;
    std::vector<unsigned char> tail(static_cast<size_t>(size - tailStart));
    if (!ReadAt(walk, tailStart, tail.data(), tail.size())) return false;
    constexpr size_t kEndRecordSize = 22;
    for (size_t at = tail.size() >= kEndRecordSize ? tail.size() - kEndRecordSize + 1 : 0;
         at-- > 0;) {
        const unsigned char* record = tail.data() + at;
        if (Le32(record) != 0x06054b50) continue;
        uint64_t position = tailStart + at;
        uint64_t directorySize = Le32(record + 12);
        uint64_t directoryStart = Le32(record + 16);
        // zziplib also takes a directory that lies just before the end
        // record when the record's offset points past it.
        uint64_t before = directorySize + 2 * kEndRecordSearch < position
                              ? position - directorySize - 2 * kEndRecordSearch
                              : 0;
        uint64_t start = std::min(directoryStart, before);
        return AwaitBytes(walk, start, size - start);
    }
    return true;  // no end record: zziplib finds none either
}

// The entry's local header agrees with its directory record on the method
// and both sizes (or leaves the sizes to a data descriptor: flag bit 3 and
// both 0). The copy reads by the record; a local header that tells another
// story (damaged, crafted) is refused rather than trusted either way. The
// offset of the entry's data comes back.
bool LocalHeaderAgrees(Walk& walk, ZZIP_ENTRY* entry, uint64_t& dataOffset)
{
    constexpr unsigned kDescriptorFlag = 1u << 3;
    zzip_disk_entry* record = Record(entry);
    zzip_file_header local;
    uint64_t offset = zzip_disk_entry_get_offset(record);
    if (!ReadAt(walk, offset, &local, sizeof local) || !zzip_file_header_check_magic(&local) ||
        zzip_file_header_get_compr(&local) != zzip_disk_entry_get_compr(record))
        return false;
    uint32_t packed = zzip_file_header_get_csize(&local);
    uint32_t unpacked = zzip_file_header_get_usize(&local);
    bool sizesAgree = packed == zzip_disk_entry_get_csize(record) &&
                      unpacked == zzip_disk_entry_get_usize(record);
    bool sizesLater =
        (zzip_file_header_get_flags(&local) & kDescriptorFlag) != 0 && packed == 0 && unpacked == 0;
    dataOffset = offset + sizeof local + zzip_file_header_sizeof_tails(&local);
    return sizesAgree || sizesLater;
}

// Folder entries and empty stored files make nothing of their own.
bool MakesNothing(ZZIP_ENTRY* entry) { return UnpackedSize(entry) == 0 && PackedSize(entry) == 0; }

// The entry's name as its directory record holds it, decoded and checked;
// false for a name that cannot be installed (an empty one included).
bool CheckedEntryName(ZZIP_ENTRY* entry, std::wstring& name)
{
    std::string stored(RecordTail(entry), zzip_disk_entry_get_namlen(Record(entry)));
    return DecodeEntryName(stored, zzip_disk_entry_get_flags(Record(entry)), name) &&
           IsInstallableEntryName(name);
}

// Every entry's sizes and every name of an entry that makes a file, before
// anything is written. The names come back decoded, one per entry in the
// directory's order (empty for entries that make nothing). A zip64
// archive's first record is zziplib's stand-in for its zip64 end record,
// not a directory entry: the pinned zziplib walks no zip64 directory.
WalkOutcome Survey(Walk& walk, std::vector<std::wstring>& names)
{
    EntryCursor cursor(zzip_entry_findfirst(walk.archive));
    if (!cursor) return WalkOutcome::Unreadable;
    if (!IsDirectoryRecord(cursor.get())) return WalkOutcome::Zip64;
    unsigned long long total = 0;
    bool namesInstallable = true;
    do {
        if (!HasUsableSizes(cursor.get())) return WalkOutcome::UnusableSize;
        total += UnpackedSize(cursor.get());
        names.emplace_back();
        if (!MakesNothing(cursor.get()) && !CheckedEntryName(cursor.get(), names.back()))
            namesInstallable = false;
    } while (Advance(cursor));
    if (!namesInstallable) return WalkOutcome::EntryFailed;
    return walk.sink.HasRoomFor(total) ? WalkOutcome::Unpacked : WalkOutcome::NoRoom;
}

// A failed read is the gate's refusal when it said so (a stop when the
// sink stops too: a close ends the gate's waits and the walk alike), else
// `otherwise`.
WalkOutcome ReadFailure(Walk& walk, WalkOutcome otherwise = WalkOutcome::EntryFailed)
{
    if (!walk.refused) return otherwise;
    return walk.sink.KeepGoing() ? WalkOutcome::Refused : WalkOutcome::Stopped;
}

// Copies a stored entry's `size` bytes from `offset` on.
WalkOutcome CopyStored(Walk& walk, uint64_t offset, unsigned long long size)
{
    while (size > 0) {
        if (!walk.sink.KeepGoing()) return WalkOutcome::Stopped;
        size_t piece = PieceAt(walk, offset, std::min<unsigned long long>(size, walk.bufferSize));
        if (!ReadAt(walk, offset, walk.buffer, piece)) return ReadFailure(walk);
        if (!walk.sink.Write(walk.buffer, piece)) return WalkOutcome::EntryFailed;
        offset += piece;
        size -= piece;
    }
    return WalkOutcome::Unpacked;
}

struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

// Inflates a deflated entry's `packed` bytes from `offset` on into exactly
// `size` bytes (what the stream makes beyond them is not written, as the
// walk always copied exactly the record's size); a stream that ends or
// breaks before them fails the entry. Each piece of input is written out
// once inflated, so a streamed install writes as the chunks come.
WalkOutcome CopyDeflated(Walk& walk, uint64_t offset, unsigned long long packed,
                         unsigned long long size)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return WalkOutcome::EntryFailed;
    std::unique_ptr<z_stream, InflateEnd> open(&stream);
    walk.input.resize(kInflateInput);
    while (size > 0) {
        if (!walk.sink.KeepGoing()) return WalkOutcome::Stopped;
        if (stream.avail_in == 0) {
            if (packed == 0) return WalkOutcome::EntryFailed;  // the data ended early
            size_t piece =
                PieceAt(walk, offset, std::min<unsigned long long>(packed, kInflateInput));
            if (!ReadAt(walk, offset, walk.input.data(), piece)) return ReadFailure(walk);
            stream.next_in = walk.input.data();
            stream.avail_in = static_cast<uInt>(piece);
            offset += piece;
            packed -= piece;
        }
        size_t room = static_cast<size_t>(std::min<unsigned long long>(size, walk.bufferSize));
        stream.next_out = reinterpret_cast<Bytef*>(walk.buffer);
        stream.avail_out = static_cast<uInt>(room);
        int inflated = inflate(&stream, Z_NO_FLUSH);
        size_t made = room - stream.avail_out;
        if (inflated != Z_OK && inflated != Z_STREAM_END && inflated != Z_BUF_ERROR)
            return WalkOutcome::EntryFailed;
        if (made > 0 && !walk.sink.Write(walk.buffer, made)) return WalkOutcome::EntryFailed;
        size -= made;
        if (size > 0 && inflated == Z_STREAM_END) return WalkOutcome::EntryFailed;
    }
    return WalkOutcome::Unpacked;
}

WalkOutcome CopyEntry(Walk& walk, ZZIP_ENTRY* entry, uint64_t dataOffset)
{
    unsigned long long size = UnpackedSize(entry);
    if (size == 0) return WalkOutcome::Unpacked;  // a deflated empty file
    if (zzip_disk_entry_get_compr(Record(entry)) == ZZIP_IS_STORED)
        return CopyStored(walk, dataOffset, size);
    return CopyDeflated(walk, dataOffset, PackedSize(entry), size);
}

WalkOutcome UnpackEntry(Walk& walk, ZZIP_ENTRY* entry, const std::wstring& name)
{
    int method = zzip_disk_entry_get_compr(Record(entry));
    if (method != ZZIP_IS_STORED && method != ZZIP_IS_DEFLATED) return WalkOutcome::EntryFailed;
    uint64_t dataOffset = 0;
    if (!LocalHeaderAgrees(walk, entry, dataOffset)) return ReadFailure(walk);
    if (!walk.sink.BeginFile(name)) return WalkOutcome::TargetFailed;
    WalkOutcome copied = CopyEntry(walk, entry, dataOffset);
    bool closed = walk.sink.EndFile(copied == WalkOutcome::Unpacked);
    if (copied == WalkOutcome::Unpacked && !closed) return WalkOutcome::EntryFailed;
    return copied;
}

// The names are the survey's, one per entry in the same order.
WalkOutcome UnpackAll(Walk& walk, const std::vector<std::wstring>& names)
{
    EntryCursor cursor(zzip_entry_findfirst(walk.archive));
    if (!cursor) return WalkOutcome::Unreadable;
    std::unordered_set<std::wstring> written;
    size_t index = 0;
    do {
        if (!walk.sink.KeepGoing()) return WalkOutcome::Stopped;
        // A directory that changed since the survey is not the one checked.
        if (index >= names.size()) return WalkOutcome::EntryFailed;
        const std::wstring& name = names[index++];
        if (MakesNothing(cursor.get())) continue;
        if (!written.insert(FoldedEntryName(name)).second) continue;  // the first of the name won
        WalkOutcome outcome = UnpackEntry(walk, cursor.get(), name);
        if (outcome != WalkOutcome::Unpacked) return outcome;
    } while (Advance(cursor));
    return WalkOutcome::Unpacked;
}

}  // namespace

bool DecodeEntryName(const std::string& stored, unsigned flags, std::wstring& name)
{
    bool decoded = (flags & kUtf8NameFlag) != 0 ? Utf8ToUtf16(stored, name)
                                                : Cp936ToUtf16(stored, name);
    if (!decoded) return false;
    std::replace(name.begin(), name.end(), L'\\', L'/');
    return true;
}

bool IsInstallableEntryName(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/') return false;
    size_t start = 0;
    for (size_t cut = name.find(L'/'); start < name.size(); cut = name.find(L'/', start)) {
        size_t end = cut == std::wstring::npos ? name.size() : cut;
        // "a//b" names the same file as "a/b", as Windows reads it.
        if (end > start && !IsPlainName(name.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::wstring FoldedEntryName(std::wstring name)
{
    for (wchar_t& c : name)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return name;
}

bool ChunkGate::WaitForBytes(uint64_t offset, uint64_t length)
{
    if (length == 0) return true;
    uint64_t last = (offset + length - 1) / m_chunkSize;
    for (uint64_t index = offset / m_chunkSize; index <= last; ++index)
        if (!WaitFor(static_cast<uint32_t>(index))) return false;
    return true;
}

uint64_t ChunkGate::ChunkEnd(uint64_t offset) const
{
    return (offset / m_chunkSize + 1) * m_chunkSize;
}

WalkOutcome WalkArchive(FILE* archive, ExtractionSink& sink, char* buffer, size_t bufferSize,
                        ChunkGate* gate)
{
    Walk walk{archive, sink, buffer, bufferSize, gate, {}};
    if (!AwaitDirectory(walk)) return ReadFailure(walk, WalkOutcome::Unreadable);
    std::vector<std::wstring> names;
    WalkOutcome survey = Survey(walk, names);
    if (survey != WalkOutcome::Unpacked) return survey;
    return UnpackAll(walk, names);
}
