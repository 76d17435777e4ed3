// One download in progress: the controller takes it from its own
// ObjectPool<DownloadJob>, sets `task` and `outstanding` = 0, hands it to
// DownloadManager::Start and gets it back from CollectFinished.
#pragma once

#include <windows.h>

#include <cstdint>

#include "download/DownloadTask.h"

struct DownloadJob {
    DownloadTask* task = nullptr;  // not owned
    // The output file's mapping: set by OpenOutputFile, owned by the job until
    // CollectFinished closes it (null again when the job comes back).
    HANDLE mapping = nullptr;
    // Chunks queued for this job and not yet accounted by CollectFinished.
    int32_t outstanding = 0;
};
