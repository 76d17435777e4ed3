#include "app/StreamedInstall.h"

#include <utility>
#include <vector>

#include "log/LogWriter.h"
#include "platform/UnfollowedFile.h"
#include "release/ReleaseCrypto.h"

namespace {

HANDLE Duplicate(HANDLE handle)
{
    HANDLE process = GetCurrentProcess();
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

bool DigestMatches(const ReleaseStatement& statement, uint32_t index, const void* bytes,
                   uint32_t length)
{
    uint8_t digest[32];
    Sha256Hash hash;
    hash.Update(bytes, length);
    return hash.Final(digest) && ChunkDigestMatches(statement, index, digest);
}

bool ReadChunk(HANDLE file, uint32_t size, uint32_t index, std::vector<uint8_t>& bytes)
{
    LARGE_INTEGER at;
    at.QuadPart = ChunkOffset(index);
    DWORD length = ChunkLength(size, index);
    DWORD read = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           ReadFile(file, bytes.data(), length, &read, nullptr) && read == length;
}

}  // namespace

const ReleaseStatement* ChunkDigestStatement(const ReleaseStatement* statement, uint32_t size)
{
    return statement && statement->chunkSha256.size() == ChunkCount(size) ? statement : nullptr;
}

bool ForgetUnmatchedChunks(const std::wstring& partial, uint32_t size,
                           const ReleaseStatement& statement, ChunkFlagTable& done,
                           const std::atomic<bool>& stop)
{
    CFileHandle file = OpenUnfollowed(partial, GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING);
    std::vector<uint8_t> bytes(CHUNK_SIZE);
    for (uint32_t index = 0; index < ChunkCount(size); ++index) {
        if (!IsChunkDone(done, index)) continue;
        if (stop) return false;
        if (file.IsValid() && ReadChunk(file, size, index, bytes) &&
            DigestMatches(statement, index, bytes.data(), ChunkLength(size, index)))
            continue;
        done.flags[index] = 0;
        WriteLog(LOG_WARNING, "Saved package chunk " + std::to_string(index) +
                                  " does not match its digest: fetched again");
    }
    return true;
}

StreamedInstall::StreamedInstall(uint32_t size, const ReleaseStatement* statement,
                                 const ChunkFlagTable& done, std::function<void(uint32_t)> hurry,
                                 ChunkObserver* next)
    : ChunkGate(CHUNK_SIZE),
      m_size(size),
      m_statement(statement),
      m_hurry(std::move(hurry)),
      m_next(next),
      m_state(new State[ChunkCount(size)]),
      m_verdictSet(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    for (uint32_t index = 0; index < ChunkCount(size); ++index)
        m_state[index] = IsChunkDone(done, index) ? State::InFile : State::Missing;
}

void StreamedInstall::OutputOpened(HANDLE file)
{
    m_file.Attach(Duplicate(file));
    if (m_next) m_next->OutputOpened(file);
}

void StreamedInstall::OutputMapped(HANDLE mapping)
{
    m_mapping.Attach(Duplicate(mapping));
    if (m_next) m_next->OutputMapped(mapping);
}

void StreamedInstall::ChunkInFile(uint32_t index)
{
    if (index < ChunkCount(m_size)) {
        ScopedLock held(m_lock);
        if (m_state[index] == State::Missing) m_state[index] = State::InFile;
    }
    WakeAllConditionVariable(&m_changed);
    if (m_next) m_next->ChunkInFile(index);
}

bool StreamedInstall::WaitFor(uint32_t index)
{
    if (index >= ChunkCount(m_size)) return false;
    bool asked = false;
    {
        ScopedLock held(m_lock);
        for (;;) {
            if (m_stopped || m_state[index] == State::Refused) return false;
            if (m_state[index] != State::Missing) break;
            if (m_noMoreChunks) return false;
            if (!asked) {
                asked = true;  // outside the lock: the queue has a lock of its own
                m_lock.Leave();
                if (m_hurry) m_hurry(index);
                m_lock.Enter();
                continue;
            }
            SleepConditionVariableCS(&m_changed, m_lock.Native(), INFINITE);
        }
        if (m_state[index] == State::Released) return true;
    }
    // In the file, not yet checked: only this thread checks chunks.
    bool matched = m_statement == nullptr || MatchesItsDigest(index);
    ScopedLock held(m_lock);
    m_state[index] = matched ? State::Released : State::Refused;
    if (!matched) {
        ++m_refused;
        WriteLog(LOG_ERROR, "Package chunk " + std::to_string(index) +
                                " does not match its digest in the release statement");
    }
    return matched && !m_stopped;
}

bool StreamedInstall::MatchesItsDigest(uint32_t index)
{
    uint32_t length = ChunkLength(m_size, index);
    const void* view = m_mapping.IsValid()
                           ? MapViewOfFile(m_mapping, FILE_MAP_READ, 0, ChunkOffset(index), length)
                           : nullptr;
    if (view == nullptr) return false;
    bool matched = DigestMatches(*m_statement, index, view, length);
    UnmapViewOfFile(view);
    return matched;
}

void StreamedInstall::LetGoOfFile()
{
    m_file.Close();
    m_mapping.Close();
}

void StreamedInstall::NoMoreChunks()
{
    {
        ScopedLock held(m_lock);
        m_noMoreChunks = true;
    }
    WakeAllConditionVariable(&m_changed);
}

void StreamedInstall::Stop()
{
    {
        ScopedLock held(m_lock);
        m_stopped = true;
    }
    WakeAllConditionVariable(&m_changed);
    SetEvent(m_verdictSet);
}

void StreamedInstall::SetVerdict(bool accepted)
{
    m_accepted = accepted;
    SetEvent(m_verdictSet);
}

bool StreamedInstall::WaitForVerdict()
{
    WaitForSingleObject(m_verdictSet, INFINITE);
    ScopedLock held(m_lock);
    return m_accepted && !m_stopped;
}
