// One parallel downloader: on a thread of its own it takes chunks from the
// manager's pending queue, fetches each byte range into a 2 MiB buffer, copies
// an exact-length reply into a view of the output file's mapping and hands the
// chunk to the finished queue. A chunk that fails twice, or whose bytes could
// not be copied, goes to the back of the pending queue, and the unit waits
// longer after each failed turn (100 ms doubling up to 10 s; 100 ms again
// after a success or when the manager switched servers).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "download/ChunkFlagTable.h"
#include "download/RangeReply.h"
#include "download/Runnable.h"
#include "platform/Handle.h"

class DownloadManager;
class WorkerThread;
struct ChunkJob;

class DownLoadUnit : public Runnable {
public:
    // Receive buffer: CHUNK_SIZE data bytes, then the 32-bit count of bytes
    // received in the current attempt.
    static constexpr size_t kBufferSize = CHUNK_SIZE + sizeof(uint32_t);
    // libcurl's read size for a range.
    static constexpr long kReceiveReadSize = 512 * 1024;
    // A transfer that moves no byte for this long (or cannot connect in it)
    // fails its attempt; tests shorten it.
    static long s_stallSeconds;

    // Creates the transfer handle (NewTransferHandle; null if it cannot be made).
    explicit DownLoadUnit(DownloadManager* manager);
    // Releases the transfer handle; the unit must have been stopped.
    ~DownLoadUnit() override;
    DownLoadUnit(const DownLoadUnit&) = delete;
    DownLoadUnit& operator=(const DownLoadUnit&) = delete;

    // Allocates the zeroed buffer and starts the thread.
    void Start();
    // Clears the running flag: a transfer under way ends within about a
    // second, its chunk goes back to the pending queue, and the thread ends.
    void RequestStop();
    // RequestStop, then waits for the thread to end; frees the buffer.
    void Stop();
    // What a turn came to: no chunk to fetch, a chunk in the file, or a
    // chunk sent back to the pending queue.
    enum class Turn { Idle, Delivered, Failed };
    static constexpr uint32_t kTurnPauseMs = 100;
    static constexpr uint32_t kLongestPauseMs = 10000;

    // The thread body: a turn, then a pause, while running.
    void Run() override;
    // Turns begun so far (any thread may ask): a turn begun after a change
    // of the manager's state is the first to see it.
    uint32_t TurnsBegun() const { return m_turnsBegun; }
    // One turn: takes a chunk, fetches it (two attempts) and passes it on.
    Turn DownloadNextChunk();
    // The pause after a turn, given the pause after the one before.
    static uint32_t NextPause(uint32_t pause, Turn turn);

    // libcurl write callback; `buffer` is the receive buffer. Bytes that do
    // not fit end the transfer; the count still grows by every byte offered,
    // so an overlong reply never matches the chunk length.
    static size_t WriteToBuffer(char* data, size_t size, size_t count, void* buffer);
    // The chunk URL: server root, escaped folder pieces each followed by
    // "/", escaped file name. False when a piece cannot be converted.
    bool BuildChunkUrl(const ChunkJob& chunk, const std::string& root, std::string& url) const;
    // libcurl transfer-info callback; `unit` is the unit. Non-zero ends the
    // transfer.
    static int OnTransferInfo(void* unit, int64_t expected, int64_t received, int64_t, int64_t);

private:
    bool FetchChunk(ChunkJob& chunk);
    bool FetchAttempt(ChunkJob& chunk);
    void SetTransferOptions(const std::string& url, const ChunkJob& chunk);
    bool CopyToFile(ChunkJob& chunk);
    bool KeepTransferring(int64_t received);
    long ReplyStatus() const;
    // The status and the headers of the current attempt's reply so far.
    ReplySeen ReplySoFar() const;
    // Sleeps `pause` in steps of the turn pause while running; false when
    // the manager switched servers meanwhile.
    bool PauseWhileServerStays(uint32_t pause, uint32_t server);
    // One turn pause; a stop ends it at once.
    void PauseOneTurn();
    uint32_t& ReceivedCount();

    // Written by Start and by the thread that stops the unit; read by the unit's
    // thread at every turn.
    std::atomic<bool> m_running{false};
    std::atomic<uint32_t> m_turnsBegun{0};
    // Set by RequestStop, so a stop (a close, the end of the download) does
    // not wait out the pause. Manual reset: it stays set until the next Start.
    CHandle m_stopSignal;
    void* m_curl = nullptr;  // CURL*: used only by this unit's thread
    std::unique_ptr<WorkerThread> m_thread;
    DownloadManager* m_manager;
    std::unique_ptr<char[]>
        m_buffer;  // kBufferSize bytes from Start to Stop; the unit's thread only
    // The current attempt, for the transfer-info callback (unit's thread):
    // the server switch it was made under, the range asked for, body bytes
    // of a right reply seen so far.
    uint32_t m_attemptServer = 0;
    RangeAsked m_attemptAsked = {};
    int64_t m_attemptReceived = 0;
};
