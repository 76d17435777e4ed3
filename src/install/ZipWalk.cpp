// The zip walk: zziplib's entry-level API over one open archive stream.
#include "install/ZipWalk.h"

#include <zzip/fetch.h>
#include <zzip/fseeko.h>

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
struct EntryFileClose {
    void operator()(ZZIP_ENTRY_FILE* file) const { zzip_entry_fclose(file); }
};
using EntryCursor = std::unique_ptr<ZZIP_ENTRY, EntryFree>;
using EntryFile = std::unique_ptr<ZZIP_ENTRY_FILE, EntryFileClose>;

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

// The entry's local header agrees with its directory record on the method
// and both sizes. zziplib unpacks by the local header and the walk counts by
// the record: a package whose two disagree (damaged, crafted, or streamed
// with the sizes in a data descriptor) is refused rather than read one way
// and counted another. zziplib would also leak its inflate state for a
// local header that claims deflated data of packed size 0.
bool LocalHeaderAgrees(FILE* archive, ZZIP_ENTRY* entry)
{
    zzip_disk_entry* record = Record(entry);
    zzip_file_header local;
    if (fseeko(archive, static_cast<off_t>(zzip_disk_entry_get_offset(record)), SEEK_SET) != 0 ||
        std::fread(&local, 1, sizeof local, archive) != sizeof local)
        return false;
    return zzip_file_header_check_magic(&local) &&
           zzip_file_header_get_compr(&local) == zzip_disk_entry_get_compr(record) &&
           zzip_file_header_get_csize(&local) == zzip_disk_entry_get_csize(record) &&
           zzip_file_header_get_usize(&local) == zzip_disk_entry_get_usize(record);
}

// Folder entries and empty stored files make nothing of their own.
bool MakesNothing(ZZIP_ENTRY* entry) { return UnpackedSize(entry) == 0 && PackedSize(entry) == 0; }

// The entry's name, decoded and checked; false for a name that cannot be
// installed.
bool CheckedEntryName(ZZIP_ENTRY* entry, std::wstring& name)
{
    char* raw = zzip_entry_strdup_name(entry);
    std::string stored = raw != nullptr ? raw : "";
    std::free(raw);
    return DecodeEntryName(stored, zzip_disk_entry_get_flags(Record(entry)), name) &&
           IsInstallableEntryName(name);
}

// Every entry's sizes and every name of an entry that makes a file, before
// anything is written. The names come back decoded, one per entry in the
// directory's order (empty for entries that make nothing). A zip64
// archive's first record is zziplib's stand-in for its zip64 end record,
// not a directory entry: the pinned zziplib walks no zip64 directory.
WalkOutcome Survey(FILE* archive, ExtractionSink& sink, std::vector<std::wstring>& names)
{
    EntryCursor cursor(zzip_entry_findfirst(archive));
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
    return sink.HasRoomFor(total) ? WalkOutcome::Unpacked : WalkOutcome::NoRoom;
}

// Copies exactly the entry's unpacked size; data that ends early fails it.
WalkOutcome CopyEntry(ZZIP_ENTRY_FILE* file, unsigned long long size, ExtractionSink& sink,
                      char* buffer, size_t bufferSize)
{
    while (size > 0) {
        if (!sink.KeepGoing()) return WalkOutcome::Stopped;
        size_t wanted = static_cast<size_t>(std::min<unsigned long long>(size, bufferSize));
        size_t got = zzip_entry_fread(buffer, 1, wanted, file);
        if (got == 0 || got > wanted) return WalkOutcome::EntryFailed;
        if (!sink.Write(buffer, got)) return WalkOutcome::EntryFailed;
        size -= got;
    }
    return WalkOutcome::Unpacked;
}

WalkOutcome UnpackEntry(FILE* archive, ZZIP_ENTRY* entry, const std::wstring& name,
                        ExtractionSink& sink, char* buffer, size_t bufferSize)
{
    int method = zzip_disk_entry_get_compr(Record(entry));
    if (method != ZZIP_IS_STORED && method != ZZIP_IS_DEFLATED) return WalkOutcome::EntryFailed;
    if (!LocalHeaderAgrees(archive, entry)) return WalkOutcome::EntryFailed;
    EntryFile file(zzip_entry_fopen(entry, 0));  // a copy: the cursor stays the walk's
    if (!file) return WalkOutcome::EntryFailed;
    if (!sink.BeginFile(name)) return WalkOutcome::TargetFailed;
    WalkOutcome copied = CopyEntry(file.get(), UnpackedSize(entry), sink, buffer, bufferSize);
    bool closed = sink.EndFile(copied == WalkOutcome::Unpacked);
    if (copied == WalkOutcome::Unpacked && !closed) return WalkOutcome::EntryFailed;
    return copied;
}

// The names are the survey's, one per entry in the same order.
WalkOutcome UnpackAll(FILE* archive, const std::vector<std::wstring>& names, ExtractionSink& sink,
                      char* buffer, size_t bufferSize)
{
    EntryCursor cursor(zzip_entry_findfirst(archive));
    if (!cursor) return WalkOutcome::Unreadable;
    std::unordered_set<std::wstring> written;
    size_t index = 0;
    do {
        if (!sink.KeepGoing()) return WalkOutcome::Stopped;
        // A directory that changed since the survey is not the one checked.
        if (index >= names.size()) return WalkOutcome::EntryFailed;
        const std::wstring& name = names[index++];
        if (MakesNothing(cursor.get())) continue;
        if (!written.insert(FoldedEntryName(name)).second) continue;  // the first of the name won
        WalkOutcome outcome = UnpackEntry(archive, cursor.get(), name, sink, buffer, bufferSize);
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

WalkOutcome WalkArchive(FILE* archive, ExtractionSink& sink, char* buffer, size_t bufferSize)
{
    std::vector<std::wstring> names;
    WalkOutcome survey = Survey(archive, sink, names);
    if (survey != WalkOutcome::Unpacked) return survey;
    return UnpackAll(archive, names, sink, buffer, bufferSize);
}
