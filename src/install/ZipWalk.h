// The walk over the package's zip archive: the central directory in order
// through zziplib's entry-level (fseeko) API, the entry names and sizes, and
// the copy of each entry's bytes (stored, or inflated with zlib) read at the
// offsets its directory record gives. Everything that touches the disk
// beyond the archive goes through an ExtractionSink. No window headers: the
// walk also builds natively, where a fuzzer drives it with a memory sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Where the walk puts what it unpacks. The product's sink makes folders and
// writes files with Win32; a fuzzer's keeps them in memory.
class ExtractionSink {
public:
    virtual ~ExtractionSink() = default;
    // Once, before any entry is opened: whether the entries' total fits.
    virtual bool HasRoomFor(unsigned long long bytes) = 0;
    // Before each entry and between blocks of one: false stops the walk.
    virtual bool KeepGoing() = 0;
    // Opens the file for an entry name (decoded, checked, levels split by
    // "/"), making the folders on its way. False: it cannot be written.
    virtual bool BeginFile(const std::wstring& name) = 0;
    virtual bool Write(const char* data, size_t size) = 0;
    // Closes the file begun last. `whole` false removes it again; the result
    // is false when the file did not reach the disk whole.
    virtual bool EndFile(bool whole) = 0;
};

// Which bytes of an archive still being downloaded may be read: a streamed
// walk asks, before each read, for every chunk that read touches, and reads
// no byte of a chunk the gate has not released.
class ChunkGate {
public:
    explicit ChunkGate(uint32_t chunkSize) : m_chunkSize(chunkSize) {}
    virtual ~ChunkGate() = default;
    // Blocks until chunk `index` may be read. False when it never will be
    // (its bytes were refused, or the install stops).
    virtual bool WaitFor(uint32_t index) = 0;
    // WaitFor for every chunk holding a byte of [offset, offset + length).
    bool WaitForBytes(uint64_t offset, uint64_t length);
    // The offset just past the chunk that holds `offset`.
    uint64_t ChunkEnd(uint64_t offset) const;

private:
    const uint32_t m_chunkSize;
};

enum class WalkOutcome {
    Unpacked,      // every file entry written
    Unreadable,    // no archive, or a directory zziplib cannot read
    Zip64,         // a zip64 archive (more than 65,535 entries)
    UnusableSize,  // an entry of 2 GiB or more, or sizes its method cannot have
    NoRoom,        // the sink has no room for the total
    EntryFailed,   // an entry that cannot be opened or read whole, or a bad name
    TargetFailed,  // the sink could not begin the entry's file
    Stopped,       // the sink asked to stop
    Refused,       // the gate will never release a chunk the walk needs
};

// Entries of this size or more are refused, as 32-bit sizes show them negative.
constexpr unsigned long long kEntrySizeLimit = 0x80000000ull;

// Walks the archive read through `archive` (positioned anywhere; the walk
// seeks) and hands every file entry to `sink`, in central-directory order,
// copying through `buffer`. Every size and every name is checked, and the
// total offered to the sink, before the first file is begun. Folder entries
// and empty stored files make nothing; of two names that differ only in the
// case of ASCII letters the first wins. With a gate, the archive's end
// record and central directory are waited for first, then each entry's
// bytes as the copy reaches them; `archive` must then be unbuffered, so that
// no read ahead holds bytes from before their chunk was released.
WalkOutcome WalkArchive(FILE* archive, ExtractionSink& sink, char* buffer, size_t bufferSize,
                        ChunkGate* gate = nullptr);

// An entry's name as stored, decoded once: as UTF-8 when general-purpose
// flag bit 11 is set, else as code page 936, in which the operators make
// the packages. "\" (which some zip tools store) becomes "/" only after
// decoding, so a double-byte character whose second byte is 0x5C stays
// whole. False when the bytes are not text in that encoding.
bool DecodeEntryName(const std::string& stored, unsigned flags, std::wstring& name);

// Whether a decoded name can be installed: not rooted, and every level
// between "/" a plain Windows name (no "..", no ":" or wildcard, no control
// character, no device name, no trailing dot or blank).
bool IsInstallableEntryName(const std::wstring& name);

// The name as Windows compares names: ASCII letters folded.
std::wstring FoldedEntryName(std::wstring name);
