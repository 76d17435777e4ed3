// The zip walk: zziplib's entry-level API over one open archive stream.
#include "install/ZipWalk.h"

#include <zzip/fetch.h>
#include <zzip/fseeko.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "download/SplitString.h"

namespace {

// ".." and what Windows turns into it by dropping trailing dots and blanks.
bool IsParentLevel(const std::string& piece)
{
    return piece.find_first_not_of(". ") == std::string::npos &&
           std::count(piece.begin(), piece.end(), '.') >= 2;
}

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

// The entry's name with "/" between levels (some zip tools store "\").
std::string EntryName(ZZIP_ENTRY* entry)
{
    char* raw = zzip_entry_strdup_name(entry);
    std::string name = raw != nullptr ? raw : "";
    std::free(raw);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Names that Windows takes for the same file: letter case folded.
std::string FoldedName(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// A zip64 archive's first record is zziplib's stand-in for its zip64 end
// record, not a directory entry: the pinned zziplib walks no zip64 directory.
WalkOutcome SurveySizes(FILE* archive, ExtractionSink& sink)
{
    EntryCursor cursor(zzip_entry_findfirst(archive));
    if (!cursor) return WalkOutcome::Unreadable;
    if (!IsDirectoryRecord(cursor.get())) return WalkOutcome::Zip64;
    unsigned long long total = 0;
    do {
        if (!HasUsableSizes(cursor.get())) return WalkOutcome::UnusableSize;
        total += UnpackedSize(cursor.get());
    } while (Advance(cursor));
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

WalkOutcome UnpackEntry(FILE* archive, ZZIP_ENTRY* entry, const std::string& name,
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

WalkOutcome UnpackAll(FILE* archive, ExtractionSink& sink, char* buffer, size_t bufferSize)
{
    EntryCursor cursor(zzip_entry_findfirst(archive));
    if (!cursor) return WalkOutcome::Unreadable;
    std::unordered_set<std::string> written;
    do {
        if (!sink.KeepGoing()) return WalkOutcome::Stopped;
        if (MakesNothing(cursor.get())) continue;
        std::string name = EntryName(cursor.get());
        if (EntryNameLeavesDestination(name)) return WalkOutcome::EntryFailed;
        if (!written.insert(FoldedName(name)).second) continue;  // the first of the name won
        WalkOutcome outcome = UnpackEntry(archive, cursor.get(), name, sink, buffer, bufferSize);
        if (outcome != WalkOutcome::Unpacked) return outcome;
    } while (Advance(cursor));
    return WalkOutcome::Unpacked;
}

}  // namespace

bool EntryNameLeavesDestination(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    if (name.find(':') != std::string::npos) return true;
    for (const std::string& piece : SplitString(name, "/\\", 0))
        if (IsParentLevel(piece)) return true;
    return false;
}

WalkOutcome WalkArchive(FILE* archive, ExtractionSink& sink, char* buffer, size_t bufferSize)
{
    WalkOutcome survey = SurveySizes(archive, sink);
    if (survey != WalkOutcome::Unpacked) return survey;
    return UnpackAll(archive, sink, buffer, bufferSize);
}
