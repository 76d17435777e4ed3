#include "app/PackageHasher.h"

PackageHasher::PackageHasher(uint32_t size, bool withSha256, const ChunkFlagTable& done)
    : m_size(size),
      m_count(ChunkCount(size)),
      m_inFile(new std::atomic<bool>[m_count]),
      m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_thread(this)
{
    for (uint32_t index = 0; index < m_count; ++index)
        m_inFile[index].store(IsChunkDone(done, index), std::memory_order_relaxed);
    if (withSha256) m_sha256.emplace();
}

PackageHasher::~PackageHasher()
{
    Stop();
    m_thread.Join();
}

void PackageHasher::Stop()
{
    m_stopping = true;
    if (m_wake) SetEvent(m_wake);
}

void PackageHasher::OutputMapped(HANDLE mapping)
{
    HANDLE process = GetCurrentProcess();
    HANDLE copy = nullptr;
    // An empty package has nothing to read.
    if (m_count > 0 &&
        !DuplicateHandle(process, mapping, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return;
    m_mapping.Attach(copy);
    if (m_wake) m_thread.Start();  // without the event no arrival could wake it
}

void PackageHasher::ChunkInFile(uint32_t index)
{
    if (index >= m_count) return;
    m_inFile[index].store(true, std::memory_order_release);
    SetEvent(m_wake);
}

bool PackageHasher::Finish(PackageDigests& digests)
{
    m_noMoreChunks = true;
    if (m_wake) SetEvent(m_wake);
    m_thread.Join();
    if (m_known) digests = m_digests;
    return m_known;
}

void PackageHasher::Run()
{
    // The units' copies into the file come first: the hashing takes what
    // time they leave.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    for (;;) {
        // Read before the pass: once no more chunks will come, the pass sees
        // every chunk that did, and a gap left then stays a gap.
        bool last = m_noMoreChunks;
        if (m_stopping || !HashArrivedChunks() || m_next == m_count || last) break;
        WaitForSingleObject(m_wake, INFINITE);
    }
    if (m_stopping || m_next < m_count) return;
    m_md5.Final(m_digests.md5);
    m_known = !m_sha256 || m_sha256->Final(m_digests.sha256);
}

bool PackageHasher::HashArrivedChunks()
{
    for (; m_next < m_count && !m_stopping; ++m_next) {
        if (!m_inFile[m_next].load(std::memory_order_acquire)) return true;
        if (!HashChunk(m_next)) return false;
    }
    return true;
}

bool PackageHasher::HashChunk(uint32_t index)
{
    uint32_t length = ChunkLength(m_size, index);
    const void* view = MapViewOfFile(m_mapping, FILE_MAP_READ, 0, ChunkOffset(index), length);
    if (!view) return false;
    m_md5.Update(view, length);
    if (m_sha256) m_sha256->Update(view, length);
    UnmapViewOfFile(view);
    PauseHashingForTest();
    return true;
}
