// One download in progress: the controller takes it from its own
// ObjectPool<DownloadJob>, sets `task`, `observer` and `outstanding` = 0, hands it to
// DownloadManager::Start and gets it back from CollectFinished.
#pragma once

#include <windows.h>

#include <cstdint>

#include "download/DownloadTask.h"

class ChunkObserver;

struct DownloadJob {
    DownloadTask* task = nullptr;  // not owned
    // The output file's mapping: set by OpenOutputFile, owned by the job until
    // CollectFinished closes it (null again when the job comes back).
    HANDLE mapping = nullptr;
    // Chunks queued for this job and not yet accounted by CollectFinished.
    int32_t outstanding = 0;
    // Told of the mapping and of every chunk in the file; may be null. Not owned.
    ChunkObserver* observer = nullptr;
    // The output file, open from OpenOutputFile until the owner takes it from
    // the job handed back (CollectFinished) or EndRound closes it. Others may
    // only read it meanwhile (sharing writing and deleting with this handle):
    // no one else writes, renames or deletes it.
    HANDLE file = INVALID_HANDLE_VALUE;
};
