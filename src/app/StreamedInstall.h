// The chunks of a package still downloading, as the install that unpacks it
// meanwhile may use them: a chunk is released to the zip walk once it is in
// the output file and, for a release whose statement carries a digest per
// chunk, once its SHA-256 matched that digest. Every other observer call is
// passed on (the package's in-flight hashing).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "download/ChunkFlagTable.h"
#include "download/ChunkObserver.h"
#include "install/ZipWalk.h"
#include "platform/CriticalSection.h"
#include "platform/Handle.h"
#include "release/ReleaseStatement.h"

// The statement whose digests gate the chunks of a package of `size` bytes:
// `statement` when it carries one per chunk, else null.
const ReleaseStatement* ChunkDigestStatement(const ReleaseStatement* statement, uint32_t size);

// Clears in `done` each chunk of the partial file `partial` that does not
// match its digest: a chunk refused before a kill stays recorded as in the
// file, and would refuse the package at every later start. It is fetched
// again. A set `stop` (a close) ends the reading before the next chunk: the
// answer is then false, and `done` must not be used.
bool ForgetUnmatchedChunks(const std::wstring& partial, uint32_t size,
                           const ReleaseStatement& statement, ChunkFlagTable& done,
                           const std::atomic<bool>& stop);

class StreamedInstall : public ChunkObserver, public ChunkGate {
public:
    // A package of `size` bytes whose chunks marked done in `done` are in the
    // file already. With `statement` (kept, not copied: it outlives this),
    // each chunk is checked against its digest before release; without, a
    // chunk is released as it lands. `hurry` asks the download for a chunk
    // the walk waits on; `next` gets every observer call too (may be null).
    StreamedInstall(uint32_t size, const ReleaseStatement* statement, const ChunkFlagTable& done,
                    std::function<void(uint32_t)> hurry, ChunkObserver* next);
    StreamedInstall(const StreamedInstall&) = delete;
    StreamedInstall& operator=(const StreamedInstall&) = delete;

    // Whether a statement with chunk digests gates the chunks.
    bool ChecksChunks() const { return m_statement != nullptr; }

    void OutputOpened(HANDLE file) override;
    void OutputMapped(HANDLE mapping) override;
    void ChunkInFile(uint32_t index) override;
    // The walk's wait: the chunk is in and (signed) its digest matched.
    bool WaitFor(uint32_t index) override;

    // Our duplicate of the output file (invalid until OutputOpened).
    HANDLE File() const { return m_file; }
    // The walk's thread, once it walked: lets go of the file and its
    // mapping, so that the package can be renamed and deleted.
    void LetGoOfFile();
    // The download ended: a chunk not in the file by now never comes.
    void NoMoreChunks();
    // Every wait, now and later, answers false (a close, a round given up).
    void Stop();
    // The whole-package check's verdict, once; and the wait for it (false
    // when the package was refused or the install stopped).
    void SetVerdict(bool accepted);
    bool WaitForVerdict();
    // Chunks refused by their digest so far.
    uint32_t RefusedChunks() const { return m_refused; }

private:
    enum class State : uint8_t { Missing, InFile, Released, Refused };
    bool MatchesItsDigest(uint32_t index);

    const uint32_t m_size;
    const ReleaseStatement* const m_statement;
    std::function<void(uint32_t)> m_hurry;
    ChunkObserver* const m_next;
    CriticalSection m_lock;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    std::unique_ptr<State[]> m_state;  // under m_lock
    bool m_noMoreChunks = false;       // under m_lock
    bool m_stopped = false;            // under m_lock
    CHandle m_mapping;                 // our duplicate, set before any chunk lands
    CFileHandle m_file;
    CHandle m_verdictSet;  // manual-reset
    std::atomic<bool> m_accepted{false};
    std::atomic<uint32_t> m_refused{0};
};
