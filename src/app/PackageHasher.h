// The package's digests computed while it downloads: a thread of its own
// follows the chunks as they land and feeds MD5 (and SHA-256 for a signed
// release) the contiguous prefix of the file as it grows, reading each chunk
// through a view of the output file's mapping while its pages are still in
// memory. After a restart the chunks already in the file form the first
// prefix, hashed while the missing ones download. When the last chunk lands
// the digests are known, or nearly.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/Md5.h"
#include "app/PackageCheck.h"
#include "download/ChunkFlagTable.h"
#include "download/ChunkObserver.h"
#include "download/Runnable.h"
#include "download/WorkerThread.h"
#include "platform/Handle.h"
#include "release/ReleaseCrypto.h"

class PackageHasher : public ChunkObserver, public Runnable {
public:
    // A package of `size` bytes whose chunks marked done in `done` are in
    // the file already; SHA-256 too with `withSha256`.
    PackageHasher(uint32_t size, bool withSha256, const ChunkFlagTable& done);
    // Stops the thread (what is hashed is dropped) and waits for it.
    ~PackageHasher();
    PackageHasher(const PackageHasher&) = delete;
    PackageHasher& operator=(const PackageHasher&) = delete;

    // Keeps a duplicate of the mapping and starts the thread.
    void OutputMapped(HANDLE mapping) override;
    // Marks the chunk as in the file and wakes the thread; never waits.
    void ChunkInFile(uint32_t index) override;
    // No more chunks will come: waits for the thread to hash those still
    // waiting and end. False when the digests are not known (the thread did
    // not start, a view could not be read, or a chunk never came): the
    // caller then reads the file. Never waits for a chunk; a second call
    // answers the same.
    bool Finish(PackageDigests& digests);
    // From any thread: the thread ends within one chunk, the digests stay
    // unknown (a Finish under way returns false).
    void Stop();

    void Run() override;

private:
    // Hashes chunks from the next one on while they are in; false when a
    // view failed.
    bool HashArrivedChunks();
    bool HashChunk(uint32_t index);

    const uint32_t m_size;
    const uint32_t m_count;
    std::unique_ptr<std::atomic<bool>[]> m_inFile;  // one per chunk
    CHandle m_wake;                                 // auto-reset: a chunk came, or the stop
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_noMoreChunks{false};  // set by Finish
    CHandle m_mapping;  // our duplicate; the thread's from OutputMapped on
    // The thread's alone while it runs; read by Finish after it ended.
    Md5 m_md5;
    std::optional<Sha256Hash> m_sha256;  // CNG only for a signed release
    uint32_t m_next = 0;                 // chunks hashed so far, in order
    bool m_known = false;                // the digests are complete
    PackageDigests m_digests{};
    WorkerThread m_thread;
};
