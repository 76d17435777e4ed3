// One parallel downloader: on a thread of its own it takes chunks from the
// manager's pending queue, fetches each byte range into a 2 MiB buffer, copies
// an exact-length reply into a view of the output file's mapping and hands the
// chunk to the finished queue. A chunk that fails twice goes to the back of
// the pending queue.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ChunkFlagTable.h"
#include "Runnable.h"

class DownloadManager;
class WorkerThread;
struct ChunkJob;

class DownLoadUnit : public Runnable {
public:
    // Receive buffer: CHUNK_SIZE data bytes, then the 32-bit count of bytes
    // received in the current attempt.
    static constexpr size_t BUFFER_SIZE = CHUNK_SIZE + sizeof(uint32_t);
    // Conversion buffers of AnsiToUtf8, in UTF-16 units and UTF-8 bytes.
    static constexpr int CONVERT_LIMIT = 128;
    // A transfer that moves no byte for this long (or cannot connect in it)
    // fails its attempt; tests shorten it.
    static long s_stallSeconds;

    // Creates the transfer handle (null if libcurl cannot make one).
    explicit DownLoadUnit(DownloadManager* manager);
    // Releases the transfer handle; the unit must have been stopped.
    ~DownLoadUnit() override;
    DownLoadUnit(const DownLoadUnit&) = delete;
    DownLoadUnit& operator=(const DownLoadUnit&) = delete;

    // Allocates the zeroed buffer and starts the thread.
    void Start();
    // Clears the running flag and returns after the turn under way has ended;
    // frees the buffer.
    void Stop();
    // The thread body: a turn, then 100 ms of sleep, while running.
    void Run() override;
    // One turn: takes a chunk, fetches it (two attempts) and passes it on.
    void DownloadNextChunk();

    // libcurl write callback; `buffer` is the receive buffer. Bytes that do
    // not fit end the transfer; the count still grows by every byte offered,
    // so an overlong reply never matches the chunk length.
    static size_t WriteToBuffer(char* data, size_t size, size_t count, void* buffer);
    // ANSI code page to UTF-8 in buffers of CONVERT_LIMIT; false (logged) when
    // the piece does not fit or does not convert.
    static bool AnsiToUtf8(const std::string& ansi, std::string& utf8);
    // The chunk URL: base URL, escaped folder pieces each followed by "/",
    // escaped file name. False when a piece cannot be converted.
    bool BuildChunkUrl(const ChunkJob& chunk, std::string& url) const;

private:
    bool FetchChunk(ChunkJob& chunk);
    bool FetchAttempt(ChunkJob& chunk);
    void CopyToFile(ChunkJob& chunk);
    uint32_t& ReceivedCount();

    // Written by Start and by the thread that stops the unit; read by the unit's
    // thread at every turn.
    std::atomic<bool> m_running{false};
    void* m_curl = nullptr;  // CURL*: used only by this unit's thread
    WorkerThread* m_thread = nullptr;
    DownloadManager* m_manager;
    char* m_buffer = nullptr;  // BUFFER_SIZE bytes from Start to Stop; the unit's thread only
};
