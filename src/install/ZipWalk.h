// The walk over the package's zip archive: the central directory in order,
// the entry names and sizes, and the copy of each entry's bytes, through
// zziplib's entry-level (fseeko) API. Everything that touches the disk
// beyond the archive goes through an ExtractionSink. No window headers: the
// walk also builds natively, where a fuzzer drives it with a memory sink.
#pragma once

#include <cstddef>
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
    // Opens the file for an entry name (levels split by "/"), making the
    // folders on its way. False: it cannot be written.
    virtual bool BeginFile(const std::string& name) = 0;
    virtual bool Write(const char* data, size_t size) = 0;
    // Closes the file begun last. `whole` false removes it again; the result
    // is false when the file did not reach the disk whole.
    virtual bool EndFile(bool whole) = 0;
};

enum class WalkOutcome {
    Unpacked,      // every file entry written
    Unreadable,    // no archive, or a directory zziplib cannot read
    Zip64,         // a zip64 archive (more than 65,535 entries)
    UnusableSize,  // an entry of 2 GiB or more, or sizes its method cannot have
    NoRoom,        // the sink has no room for the total
    EntryFailed,   // an entry that cannot be opened or read whole, or leaves the destination
    TargetFailed,  // the sink could not begin the entry's file
    Stopped,       // the sink asked to stop
};

// Entries of this size or more are refused, as 32-bit sizes show them negative.
constexpr unsigned long long kEntrySizeLimit = 0x80000000ull;

// Walks the archive read through `archive` (positioned anywhere; the walk
// seeks) and hands every file entry to `sink`, in central-directory order,
// copying through `buffer`. Every size is checked, and the total offered to
// the sink, before the first file is begun. Folder entries and empty stored files make nothing;
// of two names that differ only in letter case the first wins.
WalkOutcome WalkArchive(FILE* archive, ExtractionSink& sink, char* buffer, size_t bufferSize);

// True for entry names that would land outside the destination: rooted
// names, drive letters or other ":" names, and ".." levels.
bool EntryNameLeavesDestination(const std::string& name);
