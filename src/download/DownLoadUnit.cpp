// curl.h brings winsock2.h, which must come before windows.h.
#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include "download/DownLoadUnit.h"

#include <cstdio>
#include <cstring>

#include "download/ChunkObserver.h"
#include "download/DownloadManager.h"
#include "download/RangeReply.h"
#include "encoding/SplitString.h"
#include "download/TransferHandle.h"
#include "encoding/Utf8.h"
#include "download/WorkerThread.h"
#include "log/LogWriter.h"
#include "encoding/TextConversion.h"

long DownLoadUnit::s_stallSeconds = 30;

namespace {

template <typename Value>
void SetOption(CURL* curl, CURLoption option, Value value, const char* errorLine)
{
    if (curl_easy_setopt(curl, option, value) != CURLE_OK) WriteLog(LOG_ERROR, errorLine);
}

// Percent-encodes the UTF-8 form of a piece; false when it cannot.
bool EscapePiece(CURL* curl, const std::wstring& piece, std::string& escaped)
{
    std::string utf8 = Utf16ToUtf8(piece);
    char* text = curl_easy_escape(curl, utf8.data(), static_cast<int>(utf8.size()));
    if (!text) return false;
    escaped = text;
    curl_free(text);
    return true;
}

std::wstring ChunkLabel(const ChunkJob& chunk)
{
    return chunk.job->task->fileName + L" " + std::to_wstring(chunk.index);
}

}  // namespace

DownLoadUnit::DownLoadUnit(DownloadManager* manager)
    : m_stopSignal(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_curl(NewTransferHandle()),
      m_manager(manager)
{}

DownLoadUnit::~DownLoadUnit() { curl_easy_cleanup(static_cast<CURL*>(m_curl)); }

void DownLoadUnit::Start()
{
    m_running = true;
    if (m_stopSignal) ResetEvent(m_stopSignal);
    m_buffer.reset(new char[kBufferSize]());
    m_thread = std::make_unique<WorkerThread>(this);
    m_thread->Start();
}

void DownLoadUnit::RequestStop()
{
    m_running = false;
    if (m_stopSignal) SetEvent(m_stopSignal);
}

void DownLoadUnit::Stop()
{
    RequestStop();
    if (m_thread) {
        m_thread->Join();
        m_thread.reset();
    }
    m_buffer.reset();
}

void DownLoadUnit::Run()
{
    uint32_t pause = kTurnPauseMs;
    while (m_running) {
        ++m_turnsBegun;
        uint32_t server = m_manager->Servers().Switches();
        pause = NextPause(pause, DownloadNextChunk());
        // A server switch ends the pause: the new server is tried at once.
        if (!PauseWhileServerStays(pause, server)) pause = kTurnPauseMs;
    }
}

uint32_t DownLoadUnit::NextPause(uint32_t pause, Turn turn)
{
    switch (turn) {
    case Turn::Delivered: return kTurnPauseMs;
    case Turn::Failed: return pause < kLongestPauseMs / 2 ? pause * 2 : kLongestPauseMs;
    default: return pause;  // an idle turn says nothing about the server
    }
}

bool DownLoadUnit::PauseWhileServerStays(uint32_t pause, uint32_t server)
{
    for (uint32_t slept = 0; slept < pause && m_running; slept += kTurnPauseMs) {
        PauseOneTurn();
        if (m_manager->Servers().Switches() != server) return false;
    }
    return true;
}

void DownLoadUnit::PauseOneTurn()
{
    // Without the event (it could not be made) the pause is a plain sleep.
    if (!m_stopSignal || WaitForSingleObject(m_stopSignal, kTurnPauseMs) == WAIT_FAILED)
        WorkerThread::Sleep(kTurnPauseMs);
}

DownLoadUnit::Turn DownLoadUnit::DownloadNextChunk()
{
    if (m_manager->Servers().HasGivenUp()) return Turn::Idle;
    ChunkJob* chunk = m_manager->PopPending();
    if (!chunk) return Turn::Idle;
    if (!FetchChunk(*chunk) || !CopyToFile(*chunk)) {
        m_manager->PushPending(chunk);
        return m_running ? Turn::Failed : Turn::Idle;  // a stop is no failure of the chunk
    }
    // Before the chunk is handed on: its job may be released once it is accounted.
    if (ChunkObserver* observer = chunk->job->observer)
        observer->ChunkInFile(static_cast<uint32_t>(chunk->index));
    m_manager->PushFinished(chunk);
    return Turn::Delivered;
}

bool DownLoadUnit::FetchChunk(ChunkJob& chunk)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (FetchAttempt(chunk)) {
            chunk.done = true;
            return true;
        }
        if (!m_running) return false;  // stopped: the chunk waits for the next run
        WriteLog(LOG_WARNING, L"Repeat downLoad chunk : " + ChunkLabel(chunk));
    }
    return false;
}

bool DownLoadUnit::FetchAttempt(ChunkJob& chunk)
{
    ReceivedCount() = 0;
    std::string root, url;
    m_attemptServer = m_manager->Servers().Current(root);
    uint64_t first = static_cast<uint64_t>(chunk.index) * CHUNK_SIZE;
    m_attemptAsked = RangeAsked{first, first + chunk.length - 1, chunk.job->task->size};
    m_attemptReceived = 0;
    if (!BuildChunkUrl(chunk, root, url)) return false;
    // The way the round chose for this server: the manifest's, through the
    // same proxy (and over its kept connection) or direct.
    if (!UseProxy(static_cast<CURL*>(m_curl), m_manager->ProxyFor(root), root))
        WriteLog(LOG_ERROR, "curl_easy_setopt(CURLOPT_PROXY)");
    SetTransferOptions(url, chunk);
    CURLcode result = curl_easy_perform(static_cast<CURL*>(m_curl));
    if (result != CURLE_OK && m_running) WriteLog(LOG_ERROR, "curl_easy_perform");
    switch (JudgeReply(m_attemptAsked, ReplySoFar(), ReceivedCount(), result == CURLE_OK)) {
    case ReplyVerdict::Right: m_manager->Servers().NoteChunkArrived(root); return true;
    case ReplyVerdict::WholeFile:
        // Never written: the server ignores ranges and is left for the other.
        m_manager->Servers().NoteRangeIgnored(root);
        return false;
    case ReplyVerdict::Wrong:
        // Never written either, and counted against the server like silence.
        WriteLog(LOG_WARNING, L"Wrong reply to range : " + ChunkLabel(chunk) + L" status " +
                                  std::to_wstring(ReplyStatus()));
        m_manager->Servers().NoteWrongReply(root);
        return false;
    default: return false;  // no reply, or cut off: the quiet time judges the server
    }
}

void DownLoadUnit::SetTransferOptions(const std::string& url, const ChunkJob& chunk)
{
    uint32_t start = ChunkOffset(static_cast<uint32_t>(chunk.index));
    char range[32];
    std::snprintf(range, sizeof range, "%u-%u", start, start + chunk.length - 1);
    CURL* curl = static_cast<CURL*>(m_curl);
    SetOption(curl, CURLOPT_URL, url.c_str(), "curl_easy_setopt(CURLOPT_URL)");
    SetOption(curl, CURLOPT_WRITEFUNCTION, &DownLoadUnit::WriteToBuffer,
              "curl_easy_setopt(CURLOPT_WRITEFUNCTION)");
    SetOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(m_buffer.get()),
              "curl_easy_setopt(CURLOPT_WRITEDATA)");
    SetOption(curl, CURLOPT_RANGE, range, "curl_easy_setopt(CURLOPT_RANGE)");
    // Large reads: each socket call costs far more than the copy (under Wine
    // several times more than natively), and a 2 MiB range in 16 KiB reads
    // takes 128 of them.
    SetOption(curl, CURLOPT_BUFFERSIZE, kReceiveReadSize, "curl_easy_setopt(CURLOPT_BUFFERSIZE)");
    // A stalled server must not hold the unit: no byte for s_stallSeconds
    // (or no connection in that time) fails the attempt.
    SetOption(curl, CURLOPT_CONNECTTIMEOUT, s_stallSeconds,
              "curl_easy_setopt(CURLOPT_CONNECTTIMEOUT)");
    SetOption(curl, CURLOPT_LOW_SPEED_LIMIT, 1L, "curl_easy_setopt(CURLOPT_LOW_SPEED_LIMIT)");
    SetOption(curl, CURLOPT_LOW_SPEED_TIME, s_stallSeconds,
              "curl_easy_setopt(CURLOPT_LOW_SPEED_TIME)");
    // The transfer-info callback ends a transfer at a stop, or when it is no
    // use any more.
    SetOption(curl, CURLOPT_XFERINFOFUNCTION, &DownLoadUnit::OnTransferInfo,
              "curl_easy_setopt(CURLOPT_XFERINFOFUNCTION)");
    SetOption(curl, CURLOPT_XFERINFODATA, static_cast<void*>(this),
              "curl_easy_setopt(CURLOPT_XFERINFODATA)");
    SetOption(curl, CURLOPT_NOPROGRESS, 0L, "curl_easy_setopt(CURLOPT_NOPROGRESS)");
}

int DownLoadUnit::OnTransferInfo(void* unit, int64_t, int64_t received, int64_t, int64_t)
{
    return static_cast<DownLoadUnit*>(unit)->KeepTransferring(received) ? 0 : 1;
}

bool DownLoadUnit::KeepTransferring(int64_t received)
{
    if (!m_running) return false;  // a stop does not wait for the transfer
    // The manager left this server: the other one serves the chunk now.
    if (m_manager->Servers().Switches() != m_attemptServer) return false;
    ReplyVerdict verdict = JudgeReplyHeaders(m_attemptAsked, ReplySoFar());
    // No use reading on a reply that will not be written.
    if (verdict == ReplyVerdict::WholeFile || verdict == ReplyVerdict::Wrong) return false;
    // Body bytes come after every header: the verdict is final once they do.
    if (received > m_attemptReceived && verdict == ReplyVerdict::Right) {
        m_attemptReceived = received;
        m_manager->Servers().NoteDelivery();  // the server is alive, however slow
    }
    return true;
}

long DownLoadUnit::ReplyStatus() const
{
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(m_curl), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

ReplySeen DownLoadUnit::ReplySoFar() const
{
    CURL* curl = static_cast<CURL*>(m_curl);
    ReplySeen seen;
    seen.status = ReplyStatus();
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        seen.contentLength = length;
    curl_header* header = nullptr;
    if (curl_easy_header(curl, "Content-Range", 0, CURLH_HEADER, -1, &header) == CURLHE_OK) {
        seen.hasContentRange = true;
        seen.contentRange = header->value;
    }
    return seen;
}

bool DownLoadUnit::CopyToFile(ChunkJob& chunk)
{
    DWORD offset = ChunkOffset(static_cast<uint32_t>(chunk.index));
    void* view = MapViewOfFile(chunk.job->mapping, FILE_MAP_WRITE, 0, offset, chunk.length);
    if (!view) {
        WriteLog(LOG_ERROR, L"MapViewOfFile error : " + ChunkLabel(chunk));
        chunk.done = false;  // its bytes are not in the file: fetched again later
        return false;
    }
    std::memcpy(view, m_buffer.get(), ReceivedCount());
    UnmapViewOfFile(view);
    WriteLog(LOG_NORMAL, L"Download chunk succeed : " + ChunkLabel(chunk));
    return true;
}

uint32_t& DownLoadUnit::ReceivedCount()
{
    return *reinterpret_cast<uint32_t*>(m_buffer.get() + CHUNK_SIZE);
}

size_t DownLoadUnit::WriteToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    char* bytes = static_cast<char*>(buffer);
    uint32_t& received = *reinterpret_cast<uint32_t*>(bytes + CHUNK_SIZE);
    size_t offered = size * count;
    size_t room = received < CHUNK_SIZE ? CHUNK_SIZE - received : 0;
    size_t kept = offered < room ? offered : room;
    std::memcpy(bytes + received, data, kept);
    received += static_cast<uint32_t>(offered);  // surplus still counts: no false match
    return kept == offered ? offered : 0;        // 0 ends a transfer that overflows
}

bool DownLoadUnit::BuildChunkUrl(const ChunkJob& chunk, const std::string& root,
                                 std::string& url) const
{
    CURL* curl = static_cast<CURL*>(m_curl);
    const DownloadTask& task = *chunk.job->task;
    url = root;
    std::string escaped;
    for (const std::wstring& piece : RemoteFolderPieces(task.remoteFolder)) {
        if (!EscapePiece(curl, piece, escaped)) return false;
        url += escaped + "/";
    }
    if (!EscapePiece(curl, task.fileName, escaped)) return false;
    url += escaped;
    return true;
}
