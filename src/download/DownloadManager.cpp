// curl.h brings winsock2.h, which must come before windows.h.
#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include <algorithm>

#include "download/DownloadManager.h"

#include "download/ChunkObserver.h"
#include "download/DownLoadUnit.h"
#include "platform/CriticalSection.h"
#include "platform/Handle.h"
#include "log/LogWriter.h"

namespace {

// The two queue locks are process-wide: created when the program starts,
// deleted when it ends.
CriticalSection s_pendingLock;
CriticalSection s_finishedLock;

// Tests and removes under one hold of the lock, so two units never take the same chunk. An empty
// queue gives null at once instead of waiting, which ends the draining loops.
ChunkJob* PopFront(std::list<ChunkJob*>& queue, CriticalSection& lock)
{
    ScopedLock held(lock);
    if (queue.empty()) return nullptr;
    ChunkJob* chunk = queue.front();
    queue.pop_front();
    return chunk;
}

void PushBack(std::list<ChunkJob*>& queue, CriticalSection& lock, ChunkJob* chunk)
{
    ScopedLock held(lock);
    queue.push_back(chunk);
}

void CloseMapping(DownloadJob* job) { CHandle(std::exchange(job->mapping, nullptr)).Close(); }

}  // namespace

DownloadManager::DownloadManager() { curl_global_init(CURL_GLOBAL_ALL); }

DownloadManager::~DownloadManager()
{
    StopUnits();  // units must not outlive the queues they use
    curl_global_cleanup();
}

void DownloadManager::SetBaseUrl(const std::string& url) { m_servers.SetCurrent(url); }

void DownloadManager::SetOtherBaseUrl(const std::string& url) { m_servers.SetOther(url); }

std::string DownloadManager::BaseUrl() const
{
    std::string root;
    m_servers.Current(root);
    return root;
}

void DownloadManager::SetRoutes(std::vector<ServerRoute> routes)
{
    ScopedLock held(m_routesLock);
    m_routes = std::move(routes);
}

std::string DownloadManager::ProxyFor(const std::string& root) const
{
    ScopedLock held(m_routesLock);
    for (const ServerRoute& route : m_routes)
        if (route.root == root) return route.CurlProxy();
    return "";
}

int DownloadManager::PrepareUnits()
{
    ScopedLock held(m_unitsLock);
    if (!m_units.empty()) return static_cast<int>(m_units.size());
    m_chunkPool.Reserve(kFirstChunkRecords);
    for (int i = 0; i < kUnitCount; ++i) {
        m_units.push_back(std::make_unique<DownLoadUnit>(this));
        m_units.back()->Start();
    }
    return static_cast<int>(m_units.size());
}

bool DownloadManager::Start(DownloadJob* job, const ChunkFlagTable& flags)
{
    const std::wstring& name = job->task->fileName;
    WriteLog(LOG_NORMAL, L"DownLoad resource : " + name);
    m_outputProblem = OpenOutputFile(job);
    if (m_outputProblem != OutputFileProblem::None) {
        WriteLog(LOG_ERROR, L"Create file fail : " + name);
        return false;
    }
    if (job->observer) {
        job->observer->OutputOpened(job->file);
        job->observer->OutputMapped(job->mapping);
    }
    QueueChunks(job, flags);
    return true;
}

uint32_t DownloadManager::QueueChunks(DownloadJob* job, const ChunkFlagTable& flags)
{
    // Everything is counted and acquired before the first chunk is queued, so
    // neither a unit nor CollectFinished sees the job half-prepared.
    uint32_t size = job->task->size;
    uint32_t count = ChunkCount(size);
    uint32_t bytesDone = 0;
    std::vector<ChunkJob*> queued;
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t length = ChunkLength(size, index);
        if (IsChunkDone(flags, index)) {
            bytesDone += length;
            continue;
        }
        ChunkJob* chunk = m_chunkPool.Acquire();
        *chunk = ChunkJob{job, length, static_cast<int32_t>(index), false};
        queued.push_back(chunk);
    }
    job->outstanding += static_cast<int32_t>(queued.size());
    m_activeJob = job;
    m_totalSize = size;
    m_bytesDone = bytesDone;
    if (queued.empty())
        m_jobWithoutChunks = job;  // nothing will come back to complete it
    else
        m_servers.Begin();
    // The package's last chunk first: it holds the zip's end record, which
    // names the central directory that a streamed install reads first.
    if (!queued.empty() && static_cast<uint32_t>(queued.back()->index) + 1 == count)
        std::rotate(queued.begin(), queued.end() - 1, queued.end());
    for (ChunkJob* chunk : queued) PushPending(chunk);
    return static_cast<uint32_t>(queued.size());
}

DownloadJob* DownloadManager::CollectFinished(ChunkFlagTable& flags)
{
    if (DownloadJob* complete = m_jobWithoutChunks.exchange(nullptr)) {
        m_activeJob = nullptr;
        CloseMapping(complete);
        return complete;
    }
    // Stops at the chunk that completes a job; anything behind it waits for the next call. If the
    // queue runs dry first, the job stays under way and null is returned.
    while (ChunkJob* chunk = PopFinished()) {
        DownloadJob* job = chunk->job;
        if (AccountChunk(chunk, flags)) {
            m_servers.End();
            m_activeJob = nullptr;
            CloseMapping(job);
            return job;
        }
    }
    return nullptr;
}

bool DownloadManager::AccountChunk(ChunkJob* chunk, ChunkFlagTable& flags)
{
    // Chunks that EndRound drains from the pending queue arrive with done false: they leave bytes
    // and flag alone and only lower the job's count.
    if (chunk->done) {
        m_bytesDone += chunk->length;
        // Chunks past the table are downloaded but not recorded: of a 3 GiB package's 1536 chunks,
        // the last 512 are queued again by a later Start.
        if (chunk->index < static_cast<int32_t>(MAX_CHUNKS)) flags.flags[chunk->index] = 1;
    }
    // Read before Release, after which the record may be reused for another chunk.
    DownloadJob* job = chunk->job;
    m_chunkPool.Release(chunk);
    return --job->outstanding == 0;
}

// Relies on the units being stopped: every unaccounted chunk is then in one of the two queues, so
// draining both returns each record to the pool and brings outstanding back to 0.
DownloadJob* DownloadManager::EndRound(ChunkFlagTable& flags)
{
    // What the units finished is in the file and counts for the next round.
    while (ChunkJob* chunk = PopFinished()) AccountChunk(chunk, flags);
    while (ChunkJob* chunk = PopPending()) AccountChunk(chunk, flags);
    m_jobWithoutChunks = nullptr;
    m_servers.End();
    m_totalSize = 0;
    m_bytesDone = 0;
    DownloadJob* job = m_activeJob.exchange(nullptr);
    if (job) {
        CloseMapping(job);
        // Unlike CollectFinished, which leaves the file open for its caller, this closes it, and
        // resets the field so that the returned job carries no closed handle.
        CFileHandle(std::exchange(job->file, INVALID_HANDLE_VALUE)).Close();
    }
    return job;
}

void DownloadManager::GetProgress(uint32_t& total, uint32_t& done) const
{
    // Two separate atomic reads: a call that overlaps Start or EndRound can pair a new total with
    // an old byte count.
    total = m_totalSize;
    done = m_bytesDone;
}

void DownloadManager::StopUnits()
{
    // The list is taken out under the lock and stopped outside it: a stop
    // waits for the units' turns, and a second caller finds the list empty.
    std::vector<std::unique_ptr<DownLoadUnit>> units;
    {
        ScopedLock held(m_unitsLock);
        units.swap(m_units);
    }
    for (auto& unit : units) unit->RequestStop();  // all end at once
    for (auto& unit : units) unit->Stop();
}

int DownloadManager::UnitCount()
{
    // StopUnits empties the list before it waits, so this can be 0 while threads are still ending.
    ScopedLock held(m_unitsLock);
    return static_cast<int>(m_units.size());
}

std::vector<uint32_t> DownloadManager::UnitTurns()
{
    ScopedLock held(m_unitsLock);
    std::vector<uint32_t> turns;
    for (const auto& unit : m_units) turns.push_back(unit->TurnsBegun());
    return turns;
}

bool DownloadManager::HurryChunk(uint32_t index)
{
    ScopedLock held(s_pendingLock);
    auto found = std::find_if(m_pending.begin(), m_pending.end(), [index](ChunkJob* chunk) {
        return static_cast<uint32_t>(chunk->index) == index;
    });
    if (found == m_pending.end()) return false;
    m_pending.splice(m_pending.begin(), m_pending, found);
    return true;
}

ChunkJob* DownloadManager::PopPending() { return PopFront(m_pending, s_pendingLock); }

void DownloadManager::PushPending(ChunkJob* chunk) { PushBack(m_pending, s_pendingLock, chunk); }

void DownloadManager::PushFinished(ChunkJob* chunk) { PushBack(m_finished, s_finishedLock, chunk); }

ChunkJob* DownloadManager::PopFinished() { return PopFront(m_finished, s_finishedLock); }
