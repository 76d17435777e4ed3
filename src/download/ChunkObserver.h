// Who follows a download's chunks as they land in the output file (the
// package's in-flight hashing). The manager and the units call it; it must
// return at once, so that no unit waits for it.
#pragma once

#include <windows.h>

#include <cstdint>

class ChunkObserver {
public:
    // Fetch thread, once the output file is open, before OutputMapped. The
    // file stays the job's: keep a duplicate to read it later.
    virtual void OutputOpened(HANDLE /*file*/) {}
    // Fetch thread, once the output file is mapped and before any chunk is
    // queued. The mapping stays the job's: keep a duplicate to read it later.
    virtual void OutputMapped(HANDLE mapping) = 0;
    // A unit's thread, once chunk `index`'s bytes are in the file.
    virtual void ChunkInFile(uint32_t index) = 0;

protected:
    ~ChunkObserver() = default;
};
