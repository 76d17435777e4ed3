// One chunk to fetch: a pool record passed from the manager's pending queue
// to a unit and back through the finished queue.
#pragma once

#include <cstdint>

struct DownloadJob;

struct ChunkJob {
    DownloadJob* job = nullptr;  // the download it belongs to; not owned
    uint32_t length = 0;         // bytes in the chunk
    int32_t index = 0;           // chunk number, from 0
    // Set by the unit when the bytes are in the output file; published to the
    // window thread by the finished-queue lock.
    bool done = false;
};
