// Downloads one package in parallel 2 MiB byte ranges: prepares the pre-sized
// output file and its mapping, queues the chunks not yet done, and lets two
// DownLoadUnits fetch them from a shared queue. The controller polls it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "download/ChunkFlagTable.h"
#include "download/ChunkJob.h"
#include "download/DownloadJob.h"
#include "download/ObjectPool.h"
#include "download/ProxyChoice.h"
#include "download/ServerWatch.h"
#include "platform/CriticalSection.h"

class DownLoadUnit;

// Why the output file could not be prepared; the caller tells the player.
enum class OutputFileProblem {
    None,        // prepared
    DiskFull,    // the volume has less than twice the package size available
    NotCreated,  // a new file could not be made (or its name is refused)
    NotOpened,   // a file kept from an earlier run could not be opened or sized
    NotMapped,   // the file could not be mapped (a size of 0)
};

class DownloadManager {
public:
    // The free-space query (GetDiskFreeSpaceExA); tests substitute answers.
    using FreeSpaceFn = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    static FreeSpaceFn s_getDiskFreeSpace;

    static constexpr int kUnitCount = 2;
    static constexpr size_t kFirstChunkRecords = 20;

    // Calls curl_global_init; on the window thread before any other libcurl use.
    DownloadManager();
    // Stops any units still running, deletes every chunk record, then calls
    // curl_global_cleanup.
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Root of the package server in use, ending in "/", and of the other
    // server (primary <-> fallback) that takes over when it fails. Set before
    // PrepareUnits only; the units read them through Servers().
    void SetBaseUrl(const std::string& url);
    void SetOtherBaseUrl(const std::string& url);
    std::string BaseUrl() const;
    ServerWatch& Servers() { return m_servers; }
    // The routes to the round's servers (the way each manifest came, or the
    // first its settings name), set before PrepareUnits; every range request
    // to a root goes by its route's chosen way.
    void SetRoutes(std::vector<ServerRoute> routes);
    // CURLOPT_PROXY for requests to `root`: "" (direct) for a root without a route.
    std::string ProxyFor(const std::string& root) const;

    // Creates and starts the two units (idle until chunks are queued) and
    // returns their number. A second call while units run changes nothing.
    // PrepareUnits and StopUnits may be called from any thread, at once.
    int PrepareUnits();
    // Prepares the output file (the task's file name + ".tmp" in the current
    // directory), tells the job's observer of its mapping and queues every
    // chunk whose flag is not 1: the package's last chunk (the zip's end
    // record) first, then the others in ascending order. False (with
    // "Create file fail : " logged and the cause in OutputProblem) when the
    // file could not be prepared: nothing is queued. When every chunk is
    // already done the job comes back from the next CollectFinished call.
    bool Start(DownloadJob* job, const ChunkFlagTable& flags);
    // Why the last Start could not prepare the output file (None after one
    // that could). Read on the thread that called Start.
    OutputFileProblem OutputProblem() const { return m_outputProblem; }
    // Accounts every finished chunk waiting (setting its flag when done) and
    // returns the job whose last chunk it accounted, with its mapping closed
    // and its output file still open in `file` for the caller to take, or null. Returns each job exactly once. Window thread, every tick.
    DownloadJob* CollectFinished(ChunkFlagTable& flags);
    // Ends a round that will not complete (the download was given up), once
    // the units are stopped: accounts the chunks they finished, drops those
    // still pending, closes the job's mapping and output file (the partial
    // file stays for a later round) and reports no download (total
    // 0), so that a new round can Start afresh. Returns the job, or null when
    // none was under way. Window thread.
    DownloadJob* EndRound(ChunkFlagTable& flags);
    // Package size (0 until Start succeeds) and bytes of chunks accounted done.
    void GetProgress(uint32_t& total, uint32_t& done) const;
    // Stops the units (transfers under way are ended; their chunks go back
    // to the pending queue), waits for their threads and deletes them. With
    // no units, or a second time, it does nothing.
    void StopUnits();
    // Units running now: 0, or kUnitCount between PrepareUnits and StopUnits.
    int UnitCount();
    // The turns each running unit has begun (DownLoadUnit::TurnsBegun).
    std::vector<uint32_t> UnitTurns();

    // Moves chunk `index`, while it is still pending, to the front of the
    // queue: the next a unit takes. False when it is not pending (fetched,
    // under way, or never queued). Any thread (a streamed install asks for
    // the chunks it waits on, the central directory first).
    bool HurryChunk(uint32_t index);

    // Queue operations, each under its own process-wide lock; used by units.
    ChunkJob* PopPending();
    void PushPending(ChunkJob* chunk);
    void PushFinished(ChunkJob* chunk);
    ChunkJob* PopFinished();

    // Checks free space, opens the output file (created if missing) letting
    // others only read it, sets it to exactly `size` bytes (a kept file may
    // be longer) and stores the open file and a mapping of its bytes in the
    // job. Answers what failed, or None.
    OutputFileProblem OpenOutputFile(DownloadJob* job);

private:
    uint32_t QueueChunks(DownloadJob* job, const ChunkFlagTable& flags);
    // Accounts one chunk taken from a queue; true when it was its job's last.
    bool AccountChunk(ChunkJob* chunk, ChunkFlagTable& flags);

    ObjectPool<ChunkJob> m_chunkPool;
    // Fetch thread (PrepareUnits), window thread (close) and install thread
    // (after extraction): under m_unitsLock.
    std::vector<std::unique_ptr<DownLoadUnit>> m_units;
    CriticalSection m_unitsLock;
    std::list<ChunkJob*> m_pending;   // under the pending-queue lock
    std::list<ChunkJob*> m_finished;  // under the finished-queue lock
    ServerWatch m_servers;            // locks of its own
    std::vector<ServerRoute> m_routes;  // under m_routesLock
    mutable CriticalSection m_routesLock;
    // Written by Start (fetch thread) and CollectFinished, read by GetProgress.
    std::atomic<uint32_t> m_totalSize{0};
    std::atomic<uint32_t> m_bytesDone{0};
    // A job that Start found complete: handed back by the next CollectFinished.
    std::atomic<DownloadJob*> m_jobWithoutChunks{nullptr};
    // The job under way: set by Start (fetch thread) before its chunks are
    // queued, cleared when it is handed back or its round ended.
    std::atomic<DownloadJob*> m_activeJob{nullptr};
    // Set by Start, read by OutputProblem on the same thread.
    OutputFileProblem m_outputProblem = OutputFileProblem::None;
};
