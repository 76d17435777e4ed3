// Unpacking a zip while it downloads: the walk through a chunk gate, over a
// file whose chunks another thread brings in shuffled order.
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "ZipWriter.h"
#include "platform/Handle.h"
#include "install/PackageExtraction.h"
#include "install/ZipWalk.h"

namespace {

constexpr uint32_t kTestChunk = 64 * 1024;  // small chunks: entries span many
constexpr char kForeignByte = '\xEE';       // what a swapped chunk holds

// The archive as a download brings it: a file of its full size, zeros at
// first, whose chunks a thread of its own writes in a shuffled order, each
// released once its bytes are in the file. A chunk is brought only while the
// walk waits for one that is not in, so the walk reads as the chunks come.
// One chunk may arrive as foreign bytes and be refused.
class ChunkArrival : public ChunkGate {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    ChunkArrival(const std::string& path, const std::string& zip, unsigned seed,
                 uint32_t refused = kNone)
        : ChunkGate(kTestChunk), m_zip(zip), m_refused(refused)
    {
        uint32_t count = static_cast<uint32_t>((zip.size() + kTestChunk - 1) / kTestChunk);
        m_state.assign(count, State::Pending);
        for (uint32_t i = 0; i < count; ++i) m_order.push_back(i);
        std::shuffle(m_order.begin(), m_order.end(), std::mt19937(seed));
        WriteWholeFile(path, std::string(zip.size(), '\0'));
        m_file.Attach(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
        m_thread = std::thread([this] { Arrive(); });
    }
    ~ChunkArrival() override
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_ending = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    bool WaitFor(uint32_t index) override
    {
        std::unique_lock<std::mutex> held(m_lock);
        if (index >= m_state.size()) return false;
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(held, [&] { return m_state[index] != State::Pending; });
        --m_waiting;
        m_waitedFor.push_back(index);
        return m_state[index] == State::Released;
    }
    // Chunks the walk waited for, in order, once each wait ended.
    std::vector<uint32_t> WaitedFor()
    {
        std::lock_guard<std::mutex> held(m_lock);
        return m_waitedFor;
    }

private:
    enum class State { Pending, Released, Refused };

    void Arrive()
    {
        for (uint32_t index : m_order) {
            {
                std::unique_lock<std::mutex> held(m_lock);
                m_changed.wait(held, [&] { return m_waiting > 0 || m_ending; });
                if (m_ending) return;
            }
            bool foreign = index == m_refused;
            size_t offset = size_t(index) * kTestChunk;
            std::string bytes = m_zip.substr(offset, kTestChunk);
            if (foreign) bytes.assign(bytes.size(), kForeignByte);
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            DWORD written = 0;
            WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at);
            {
                std::lock_guard<std::mutex> held(m_lock);
                m_state[index] = foreign ? State::Refused : State::Released;
            }
            m_changed.notify_all();
        }
    }

    const std::string m_zip;
    const uint32_t m_refused;
    std::vector<uint32_t> m_order;
    CFileHandle m_file;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<State> m_state;
    std::vector<uint32_t> m_waitedFor;
    int m_waiting = 0;
    bool m_ending = false;
    std::thread m_thread;
};

// Files in memory, and every byte ever handed to Write (a file removed
// again keeps its bytes here).
class RecordingSink : public ExtractionSink {
public:
    bool HasRoomFor(unsigned long long) override { return true; }
    bool KeepGoing() override { return true; }
    bool BeginFile(const std::wstring& name) override
    {
        m_current = name;
        m_files[name].clear();
        return true;
    }
    bool Write(const char* data, size_t size) override
    {
        m_files[m_current].append(data, size);
        m_everWritten.append(data, size);
        return true;
    }
    bool EndFile(bool whole) override
    {
        if (!whole) m_files.erase(m_current);
        return whole;
    }

    std::map<std::wstring, std::string> m_files;
    std::string m_everWritten;

private:
    std::wstring m_current;
};

// Compared without printing megabytes when they differ.
::testing::AssertionResult SameBytes(const std::string& found, const std::string& expected)
{
    if (found == expected) return ::testing::AssertionSuccess();
    size_t at =
        std::mismatch(found.begin(), found.begin() + std::min(found.size(), expected.size()),
                      expected.begin())
            .first -
        found.begin();
    return ::testing::AssertionFailure() << found.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at " << at;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Entries that span chunk boundaries, stored and deflated, with and without
// data descriptors, folder entries and empty files.
std::vector<ZipEntry> MixedEntries()
{
    return {Stored("Launcher.exe", PatternBytes(150000, 1)),
            FolderEntry("game/"),
            FolderEntry("game/empty/"),
            Deflated("game/data/big.pak", PatternBytes(300000, 2)),
            WithDescriptor(Stored("game/a.txt", PatternBytes(70000, 3))),
            WithDescriptor(Deflated("game/b.bin", PatternBytes(200000, 4))),
            Stored("game/small.txt", "small"),
            Deflated("game/nothing.txt", ""),
            Stored("game/tail.bin", PatternBytes(kTestChunk * 2, 5))};
}

class StreamedWalk : public ::testing::Test {
protected:
    // Walks the archive as it arrives through `gate`, unbuffered as the
    // product reads it.
    WalkOutcome Walk(ChunkGate& gate, RecordingSink& sink)
    {
        FILE* archive = std::fopen(m_scratch.File("package.zip.tmp").c_str(), "rb");
        if (archive == nullptr) return WalkOutcome::Unreadable;
        std::setvbuf(archive, nullptr, _IONBF, 0);
        std::vector<char> buffer(100000);  // smaller than some entries
        WalkOutcome outcome = WalkArchive(archive, sink, buffer.data(), buffer.size(), &gate);
        std::fclose(archive);
        return outcome;
    }
    std::string Partial() const { return m_scratch.File("package.zip.tmp"); }

    ScratchDir m_scratch{"streamed"};
};

TEST_F(StreamedWalk, EntriesComeOutWholeWhateverOrderTheChunksArriveIn)
{
    std::vector<ZipEntry> entries = MixedEntries();
    std::string zip = BuildZip(entries);
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        ChunkArrival arrival(Partial(), zip, seed);
        RecordingSink sink;
        ASSERT_EQ(Walk(arrival, sink), WalkOutcome::Unpacked);
        for (const ZipEntry& entry : entries) {
            bool makesFile = entry.name.back() != '/' && !(entry.method == 0 && entry.data.empty());
            ASSERT_EQ(sink.m_files.count(Wide(entry.name)), makesFile ? 1u : 0u) << entry.name;
            if (makesFile) {
                EXPECT_TRUE(SameBytes(sink.m_files[Wide(entry.name)], entry.data)) << entry.name;
            }
        }
        // The end record's chunk is the first the walk needs.
        ASSERT_FALSE(arrival.WaitedFor().empty());
        EXPECT_EQ(arrival.WaitedFor().front(), (zip.size() - 1) / kTestChunk);
    }
}

TEST_F(StreamedWalk, ARefusedChunkIsNeverReadAndStopsTheWalk)
{
    std::vector<ZipEntry> entries = MixedEntries();
    std::string zip = BuildZip(entries);
    // Chunk 3 lies inside game/data/big.pak, behind Launcher.exe.
    ChunkArrival arrival(Partial(), zip, 7, 3);
    RecordingSink sink;
    EXPECT_EQ(Walk(arrival, sink), WalkOutcome::Refused);
    // What was ever written is Launcher.exe, then only the part of big.pak
    // that lies before chunk 3.
    const std::string& launcher = entries[0].data;
    const std::string& big = entries[3].data;
    ASSERT_GE(sink.m_everWritten.size(), launcher.size());
    size_t bigWritten = sink.m_everWritten.size() - launcher.size();
    EXPECT_TRUE(SameBytes(sink.m_everWritten, launcher + big.substr(0, bigWritten)));
    EXPECT_LE(launcher.size() + bigWritten, 3 * kTestChunk);
    EXPECT_EQ(sink.m_files.count(L"game/data/big.pak"), 0u);  // the half-written file is gone
    EXPECT_TRUE(SameBytes(sink.m_files[L"Launcher.exe"], entries[0].data));
    EXPECT_EQ(sink.m_files.size(), 1u);  // nothing after the refused chunk
}

TEST_F(StreamedWalk, ARefusedDirectoryChunkStopsTheWalkBeforeAnyWrite)
{
    std::string zip = BuildZip(MixedEntries());
    ChunkArrival arrival(Partial(), zip, 5, static_cast<uint32_t>((zip.size() - 1) / kTestChunk));
    RecordingSink sink;
    EXPECT_EQ(Walk(arrival, sink), WalkOutcome::Refused);
    EXPECT_TRUE(sink.m_everWritten.empty());
}

// The product's extraction through the same gate, onto the disk.
class StreamedExtraction : public ::testing::Test {
protected:
    bool Extract(ChunkGate& gate)
    {
        CFileHandle archive(CreateFileA(Partial().c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
        return ExtractOpenArchive(archive, Wide(Dest()), nullptr, nullptr, &gate);
    }
    std::string Partial() const { return m_scratch.File("package.zip.tmp"); }
    std::string Dest() const { return m_scratch.File("dest") + "\\"; }
    void SetUp() override { CreateDirectoryA(m_scratch.File("dest").c_str(), nullptr); }

    ScratchDir m_scratch{"streamed-x"};
    CapturedLog m_log{m_scratch.File("log.txt")};
};

TEST_F(StreamedExtraction, InstalledFilesEqualTheEntries)
{
    std::vector<ZipEntry> entries = MixedEntries();
    ChunkArrival arrival(Partial(), BuildZip(entries), 11);
    ASSERT_TRUE(Extract(arrival));
    EXPECT_EQ(ListTree(m_scratch.File("dest")),
              "Launcher.exe game\\ game\\a.txt game\\b.bin game\\data\\ game\\data\\big.pak "
              "game\\nothing.txt game\\small.txt game\\tail.bin");
    for (const ZipEntry& entry : entries)
        if (entry.name.back() != '/') {
            EXPECT_TRUE(SameBytes(ReadWholeFile(Dest() + entry.name), entry.data)) << entry.name;
        }
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
}

TEST_F(StreamedExtraction, ARefusedChunkLeavesNoFileOfItsEntry)
{
    std::vector<ZipEntry> entries = MixedEntries();
    ChunkArrival arrival(Partial(), BuildZip(entries), 13, 3);
    EXPECT_FALSE(Extract(arrival));
    EXPECT_EQ(ListTree(m_scratch.File("dest")), "Launcher.exe game\\ game\\data\\");
    EXPECT_TRUE(SameBytes(ReadWholeFile(Dest() + "Launcher.exe"), entries[0].data));
    EXPECT_EQ(m_log.Lines(),
              std::vector<std::string>{"[ERROR]:Extraction stopped: a chunk of the package was "
                                       "refused or will not come"});
}

}  // namespace
