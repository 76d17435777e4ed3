// Units fetching real byte ranges from the package server into real files.
#include "encoding/TextConversion.h"
#include "download/DownLoadUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "DownloadTestSupport.h"
#include "TestServer.h"
#include "platform/Handle.h"

namespace {

// Both ends are inclusive, as in an HTTP Range header: five bytes from the start are "bytes=0-4",
// and a last chunk of one byte names the same offset twice.
std::string Range(uint32_t first, uint32_t last)
{
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

// The manager's clock, moved on by the test.
DWORD s_clockShift = 0;
// Has the signature of GetTickCount so that ServerWatch::s_tickCount can point to it. The DWORD
// sum wraps around just as the real tick count does.
DWORD WINAPI ShiftedClock() { return GetTickCount() + s_clockShift; }

// Serves `bytes` as pkg/<name> under both servers' roots, "first/" and "other/".
std::string ServeOnBoth(const std::string& name, const std::string& bytes)
{
    // The two servers are two folders of one test server. Their paths differ ("/first/pkg/x" and
    // "/other/pkg/x"), so faults are set and requests counted for each server apart.
    ServePackage("first/pkg/" + name, bytes);
    return ServePackage("other/pkg/" + name, bytes);
}

// Tests set a fault if they need one, then StartJob queues the chunks, RunUnits or RunSingleUnit
// fetches them while the test thread collects the finished ones, and RangesSeen tells what the
// server was asked.
class Transfer : public ::testing::Test {
protected:
    Transfer()
    {
        // The test server is shared by all tests in the process, so requests and faults of an
        // earlier test would otherwise be counted or applied in this one.
        test_server::Clear();
        m_manager.SetBaseUrl(test_server::Root());
    }
    ~Transfer() override
    {
        // The units go first: their threads work on the job's mapping, which the next line closes.
        // Members are also destroyed in reverse order, m_job and m_task before m_manager, so no
        // unit may still run when this body ends.
        m_manager.StopUnits();
        CloseJobFiles(m_job);
        // These statics outlive the fixture. Without the reset, a 2 s stall limit or a shifted
        // clock would carry over into the next test.
        DownLoadUnit::s_stallSeconds = 30;
        ServerWatch::s_tickCount = ::GetTickCount;
        s_clockShift = 0;
    }

    // Serves `bytes` as pkg/<name> and starts the job (no units yet).
    std::string StartJob(const std::string& name, const std::string& bytes,
                         const std::string& folder = "pkg")
    {
        ServePackage(folder + "/" + name, bytes);
        m_task = DownloadTask{WideFromAnsi(name), WideFromAnsi(folder), static_cast<uint32_t>(bytes.size()), ""};
        // The job points to m_task, and the manager is handed a pointer to m_job. Both are members
        // because they have to outlive this call.
        m_job = DownloadJob{&m_task, nullptr, 0};
        // An ASSERT_ macro returns without a value and so cannot be used in a function returning a
        // string. A failed start is recorded here and the test goes on.
        EXPECT_TRUE(m_manager.Start(&m_job, m_flags));
        return bytes;
    }
    // Runs the manager's two units until the job is back; the file's bytes.
    std::string RunUnits()
    {
        // Both units take chunks from the same pending queue, so the order in which requests reach
        // the server is not fixed. Tests that compare an order use RunSingleUnit.
        m_manager.PrepareUnits();
        EXPECT_EQ(CollectUntilDone(m_manager, m_flags), &m_job);
        m_manager.StopUnits();
        return ReadWholeFile(AnsiFromWide(m_task.fileName) + ".tmp");
    }
    // One unit alone, so the order of requests is the order of the queue.
    std::string RunSingleUnit()
    {
        // This unit uses the manager for its queues but is not one of the manager's own, so
        // StopUnits does not end it. It has to be stopped here before it goes out of scope.
        DownLoadUnit unit(&m_manager);
        unit.Start();
        EXPECT_EQ(CollectUntilDone(m_manager, m_flags), &m_job);
        unit.Stop();
        return ReadWholeFile(AnsiFromWide(m_task.fileName) + ".tmp");
    }
    // One entry for each request in the recorded order, repeats included, so a retried chunk
    // appears once per attempt.
    std::vector<std::string> RangesSeen()
    {
        std::vector<std::string> ranges;
        for (const auto& request : test_server::Requests()) ranges.push_back(request.second);
        return ranges;
    }

    // Declared first and so destroyed last: the scratch folder and the log remain until the
    // manager and the job are gone.
    DownloadScene m_scene;
    DownloadManager m_manager;
    // One entry per chunk. Start reads it to leave out chunks already done, and CollectFinished
    // sets an entry to 1 when the chunk has been written.
    ChunkFlagTable m_flags;
    DownloadTask m_task;
    DownloadJob m_job;
};

// A size that is an exact multiple of CHUNK_SIZE must not lead to an empty last request, and one
// byte more must lead to a request for that byte alone. CHUNK_SIZE + 1 therefore gives 0 to
// CHUNK_SIZE - 1, then CHUNK_SIZE to CHUNK_SIZE.
TEST_F(Transfer, RangesFollowTheChunkGeometryAndTheFileMatches)
{
    struct Case {
        uint32_t size;
        std::vector<std::string> ranges;
    };
    // clang-format off
    const Case cases[] = {
        {5, {Range(0, 4)}},
        {CHUNK_SIZE, {Range(0, CHUNK_SIZE - 1)}},
        {CHUNK_SIZE + 1, {Range(0, CHUNK_SIZE - 1), Range(CHUNK_SIZE, CHUNK_SIZE)}},
        {2 * CHUNK_SIZE, {Range(0, CHUNK_SIZE - 1), Range(CHUNK_SIZE, 2 * CHUNK_SIZE - 1)}},
        {2 * CHUNK_SIZE + 1,
         {Range(0, CHUNK_SIZE - 1), Range(CHUNK_SIZE, 2 * CHUNK_SIZE - 1),
          Range(2 * CHUNK_SIZE, 2 * CHUNK_SIZE)}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        test_server::Clear();
        // The flags set by the case before would make Start treat this file's chunks as done and
        // queue none of them.
        m_flags = ChunkFlagTable();
        std::string name = "geometry" + std::to_string(c.size) + ".zip";
        std::string source = StartJob(name, PatternBytes(c.size, c.size));
        // Compared with == inside EXPECT_TRUE, so that a mismatch does not print two whole
        // packages into the test output.
        EXPECT_TRUE(RunUnits() == source);
        std::vector<std::string> ranges = RangesSeen();
        // Two units fetch at once, so only the set of ranges is fixed. The order is that of text,
        // not of offsets, which does no harm as both sides are sorted the same way.
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::string> expected = c.ranges;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ranges, expected);
        uint32_t total = 0, done = 0;
        m_manager.GetProgress(total, done);
        EXPECT_EQ(done, c.size);
        for (uint32_t i = 0; i < ChunkCount(c.size); ++i) EXPECT_EQ(m_flags.flags[i], 1);
    }
}

TEST_F(Transfer, AFailedAttemptIsLoggedAndTheWholeRangeAskedAgain)
{
    for (const char* fault : {"short*1", "long*1", "drop*1", "404*1"}) {
        SCOPED_TRACE(fault);
        test_server::Clear();
        m_flags = ChunkFlagTable();
        std::string name = std::string("fault-") + fault[0] + ".zip";
        test_server::SetFault("/pkg/" + name, fault);
        std::string source = StartJob(name, PatternBytes(CHUNK_SIZE + 5, 7));
        EXPECT_TRUE(RunSingleUnit() == source);
        // The last chunk is asked for first (it holds the zip's directory).
        EXPECT_EQ(m_scene.LogCount("[WARNING]:Repeat downLoad chunk : " + name + " 1\n"), 1);
        const std::string last = Range(CHUNK_SIZE, CHUNK_SIZE + 4);
        std::vector<std::string> expected = {last, last, Range(0, CHUNK_SIZE - 1)};
        EXPECT_EQ(RangesSeen(), expected);
    }
}

TEST_F(Transfer, TwoFailuresSendTheChunkBehindTheOtherWaitingChunks)
{
    test_server::SetFault("/pkg/twice.zip", "short*2");
    std::string source = StartJob("twice.zip", PatternBytes(2 * CHUNK_SIZE + 9, 3));
    EXPECT_TRUE(RunSingleUnit() == source);
    // The last chunk, asked for first, fails twice and goes behind the others.
    const std::string last = Range(2 * CHUNK_SIZE, 2 * CHUNK_SIZE + 8);
    std::vector<std::string> expected = {last, last, Range(0, CHUNK_SIZE - 1),
                                         Range(CHUNK_SIZE, 2 * CHUNK_SIZE - 1), last};
    EXPECT_EQ(RangesSeen(), expected);
    EXPECT_EQ(m_scene.LogCount("Repeat downLoad chunk : twice.zip 2\n"), 2);
    EXPECT_EQ(m_scene.LogCount("[NORMAL]:Download chunk succeed : twice.zip 2\n"), 1);
}

TEST_F(Transfer, AServerIgnoringRangesAloneIsGivenUpWithoutAWrongFile)
{
    test_server::SetFault("/pkg/norange.zip", "norange");
    StartJob("norange.zip", PatternBytes(CHUNK_SIZE + 1000, 5));
    m_manager.PrepareUnits();
    // Only one base URL is set, so there is no server to switch to and Check returns true once
    // this one is given up.
    ASSERT_TRUE(WaitUntil([this] { return m_manager.Servers().Check(); }));
    m_manager.StopUnits();
    // The chunks are still outstanding, so the job must not come back as finished.
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);
    uint32_t total = 0, done = 0;
    m_manager.GetProgress(total, done);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(m_scene.LogCount("Download chunk succeed"), 0);
    EXPECT_EQ(
        m_scene.LogCount("[ERROR]:Server ignores byte ranges : " + test_server::Root() + "\n"), 1);
    // Start gives the partial file its full size, and untouched bytes read as zero. Anything
    // stored from a refused reply would show up here.
    EXPECT_EQ(ReadWholeFile("norange.zip.tmp"), std::string(CHUNK_SIZE + 1000, '\0'));
    // At most the transfers under way when it was noticed.
    EXPECT_LE(test_server::Counts()["/pkg/norange.zip"], 4);
}

TEST_F(Transfer, TheOtherServerServesWhenTheFirstIgnoresRanges)
{
    const std::string first = test_server::Root() + "first/",
                      other = test_server::Root() + "other/";
    // Replaces the root set by the fixture's constructor, so that requests go to the "first/"
    // folder.
    m_manager.SetBaseUrl(first);
    m_manager.SetOtherBaseUrl(other);
    std::string source = PatternBytes(3 * CHUNK_SIZE + 7, 21);
    ServeOnBoth("both.zip", source);
    test_server::SetFault("/first/pkg/both.zip", "norange");
    // StartJob serves the package under the root's own "pkg/" as well. Neither base URL leads
    // there, so it cannot hide a failure.
    StartJob("both.zip", source);
    EXPECT_TRUE(RunUnits() == source);
    EXPECT_FALSE(m_manager.Servers().HasGivenUp());
    EXPECT_EQ(m_manager.BaseUrl(), other);
    EXPECT_EQ(m_scene.LogCount("[ERROR]:Server ignores byte ranges : " + first + "\n"), 1);
    EXPECT_EQ(m_scene.LogCount("[WARNING]:Download server switched to : " + other + "\n"), 1);
    EXPECT_LE(test_server::Counts()["/first/pkg/both.zip"], 4);
    // 3 * CHUNK_SIZE + 7 bytes make four chunks. None can be accepted from the first server, so
    // each needs at least one request to the other.
    EXPECT_GE(test_server::Counts()["/other/pkg/both.zip"], 4);
}

TEST_F(Transfer, TwoServersIgnoringRangesAreGivenUpAfterAFewRequests)
{
    const std::string first = test_server::Root() + "first/",
                      other = test_server::Root() + "other/";
    m_manager.SetBaseUrl(first);
    m_manager.SetOtherBaseUrl(other);
    std::string source = PatternBytes(2 * CHUNK_SIZE, 22);
    ServeOnBoth("none.zip", source);
    test_server::SetFault("/first/pkg/none.zip", "norange");
    test_server::SetFault("/other/pkg/none.zip", "norange");
    StartJob("none.zip", source);
    m_manager.PrepareUnits();
    // Check returns false when it merely switches servers, so a true here means that both have
    // been refused.
    ASSERT_TRUE(WaitUntil([this] { return m_manager.Servers().Check(); }));
    // A unit may still finish the turn it was in at the give-up; every turn
    // it begins after that one sees the give-up and makes no request. The
    // pauses have grown towards 10 s: each wait lasts up to one of them.
    const std::vector<uint32_t> atGiveUp = m_manager.UnitTurns();
    // True once every unit has begun at least `more` turns beyond its count at the give-up. The
    // base stays fixed, so allBegan(2) after allBegan(1) waits for one further turn, not two.
    auto allBegan = [this, &atGiveUp](uint32_t more) {
        return WaitUntil(
            [&] {
                std::vector<uint32_t> now = m_manager.UnitTurns();
                for (size_t i = 0; i < now.size(); ++i)
                    if (now[i] < atGiveUp[i] + more) return false;
                return true;
            },
            60000);
    };
    ASSERT_TRUE(allBegan(1));  // the turns under way at the give-up are over
    // Taken only after the first wait. A count taken right at the give-up could miss a request
    // from a turn still running, and the comparison below would then fail at random.
    const size_t requests = test_server::Requests().size();
    ASSERT_TRUE(allBegan(2));  // and each unit took a whole turn after them
    EXPECT_EQ(test_server::Requests().size(), requests);
    m_manager.StopUnits();
    auto counts = test_server::Counts();
    // Four for each server, the same bound as in the test with a single server.
    EXPECT_LE(counts["/first/pkg/none.zip"] + counts["/other/pkg/none.zip"], 8);
    EXPECT_EQ(m_scene.LogCount("Download chunk succeed"), 0);
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);
}

TEST_F(Transfer, AQuietServerIsLeftForTheOtherAfterTheQuietTime)
{
    // Set before any unit runs, so that all the times the watch compares come from the same clock.
    ServerWatch::s_tickCount = ShiftedClock;
    const std::string first = test_server::Root() + "first/",
                      other = test_server::Root() + "other/";
    m_manager.SetBaseUrl(first);
    m_manager.SetOtherBaseUrl(other);
    std::string source = ServeOnBoth("quiet.zip", PatternBytes(2 * CHUNK_SIZE + 3, 23));
    test_server::SetFault("/first/pkg/quiet.zip", "down");
    StartJob("quiet.zip", source);
    m_manager.PrepareUnits();
    // Several failed requests must lie behind the units, so that they are already backing off when
    // the switch happens.
    ASSERT_TRUE(WaitUntil([] { return test_server::Counts()["/first/pkg/quiet.zip"] >= 4; }));
    // The real time passed so far is shorter than the quiet time. Failures alone must not cause a
    // switch.
    EXPECT_FALSE(m_manager.Servers().Check());
    EXPECT_EQ(m_manager.BaseUrl(), first);
    // The shift alone is the whole quiet time and the real time passed is added to it, so the
    // limit is reached without waiting for it.
    s_clockShift = ServerWatch::kSwitchAfterMs;
    // Still false, because this call moves to the other server and gives nothing up.
    EXPECT_FALSE(m_manager.Servers().Check());
    EXPECT_EQ(m_manager.BaseUrl(), other);
    // Units backed off after their failures try the new server at once.
    EXPECT_EQ(CollectUntilDone(m_manager, m_flags, 5000), &m_job);
    m_manager.StopUnits();
    EXPECT_TRUE(ReadWholeFile("quiet.zip.tmp") == source);
}

TEST_F(Transfer, FailedTurnsBackOffAndASuccessEndsTheBackOff)
{
    // With two attempts a turn, six failures use up three turns: requests 1 and 2, 3 and 4, 5 and
    // 6. The fourth turn succeeds with request 7.
    test_server::SetFault("/pkg/later.zip", "404*6");
    std::string source = StartJob("later.zip", PatternBytes(CHUNK_SIZE, 24));
    // Turns of two attempts each fail three times: pauses of 0.2, 0.4, 0.8 s,
    // 1.4 s in all; half of that tells a backing-off unit from one retrying
    // at once (the pauses' length: bench/waits.py).
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunSingleUnit() == source);
    // Only a lower bound is checked, so a slow machine cannot make the test fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
    EXPECT_EQ(test_server::Counts()["/pkg/later.zip"], 7);
}

// A failure doubles the pause but never beyond 10000 ms: 3200 gives 6400, while 6400 would give
// 12800 and is cut to 10000. An idle turn made no transfer and so leaves the pause as it is, and a
// delivered chunk brings it back to 100.
TEST(NextPause, DoublesAfterFailuresUpToTenSecondsAndResetsOnSuccess)
{
    using Turn = DownLoadUnit::Turn;
    struct Case {
        uint32_t pause;
        Turn turn;
        uint32_t next;
    };
    // clang-format off
    const Case cases[] = {
        {100,   Turn::Delivered, 100},
        {10000, Turn::Delivered, 100},
        {100,   Turn::Failed,    200},
        {3200,  Turn::Failed,    6400},
        {6400,  Turn::Failed,    10000},
        {10000, Turn::Failed,    10000},
        {100,   Turn::Idle,      100},
        {6400,  Turn::Idle,      6400},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(DownLoadUnit::NextPause(c.pause, c.turn), c.next)
            << "pause " << c.pause << ", turn " << static_cast<int>(c.turn);
}

// Each Chinese character becomes three escaped UTF-8 bytes (客 is %E5%AE%A2) and a space becomes
// %20. The double slash in the folder leaves no empty piece in the path.
TEST_F(Transfer, NamesAreRequestedAsPercentEncodedUtf8)
{
    std::string source = StartJob("客户 端.zip", PatternBytes(1000, 9), "资源 目录//包");
    EXPECT_TRUE(RunUnits() == source);
    auto requests = test_server::Requests();
    // 1000 bytes fit in one chunk, so exactly one request is expected; the ASSERT guards the
    // access to requests[0].
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first,
              "/%E8%B5%84%E6%BA%90%20%E7%9B%AE%E5%BD%95/%E5%8C%85/"
              "%E5%AE%A2%E6%88%B7%20%E7%AB%AF.zip");
}

// The two servers' roots in the served folder, set on the manager.
struct TwoRoots {
    std::string first = test_server::Root() + "first/";
    std::string other = test_server::Root() + "other/";
};

// A reply other than the one asked for, on every request: a stale shorter
// copy of the package, 416, a Content-Range off the range, a consistent
// Content-Length one short.
const char* const kWrongReplyFaults[] = {"stale:2097252", "416", "crange:7", "short"};

// The first server gives each kind of wrong reply in turn while the other one is sound. The
// download must complete from the other server, with the refusal and the switch logged once each.
TEST_F(Transfer, AServerAnsweringWithWrongRangesIsLeftForTheOtherAndNothingWrongIsWritten)
{
    const uint32_t bound = ServerWatch::kWrongRepliesToLeave;
    for (const char* fault : kWrongReplyFaults) {
        SCOPED_TRACE(fault);
        test_server::Clear();
        m_flags = ChunkFlagTable();
        // Used in place of m_manager, whose watch would still remember the switch made for the
        // fault before.
        DownloadManager manager;  // a fresh watch per fault
        TwoRoots roots;
        manager.SetBaseUrl(roots.first);
        manager.SetOtherBaseUrl(roots.other);
        // Two characters are needed: "stale" and "short" both begin with "s", and would otherwise
        // share one package and one partial file.
        std::string name = std::string("wrong-") + fault[0] + fault[1] + ".zip";
        const std::string refused = "[ERROR]:Server answers ranges wrongly : " + roots.first + "\n";
        const std::string switched = "[WARNING]:Download server switched to : " + roots.other;
        // These log lines name the server and not the package, so every fault in the loop writes
        // the same text. Only the increase since this point belongs to the current one.
        int refusedBefore = m_scene.LogCount(refused), switchedBefore = m_scene.LogCount(switched);
        std::string source = ServeOnBoth(name, PatternBytes(3 * CHUNK_SIZE + 7, 31));
        test_server::SetFault("/first/pkg/" + name, fault);
        m_task = DownloadTask{WideFromAnsi(name), L"pkg", static_cast<uint32_t>(source.size()), ""};
        m_job = DownloadJob{&m_task, nullptr, 0};
        ASSERT_TRUE(manager.Start(&m_job, m_flags));
        manager.PrepareUnits();
        EXPECT_EQ(CollectUntilDone(manager, m_flags), &m_job);
        // `manager` is local to the loop, so its units must have stopped before it is destroyed at
        // the end of this pass.
        manager.StopUnits();
        EXPECT_TRUE(ReadWholeFile(name + ".tmp") == source);
        EXPECT_EQ(manager.BaseUrl(), roots.other);
        EXPECT_EQ(m_scene.LogCount(refused) - refusedBefore, 1);
        EXPECT_EQ(m_scene.LogCount(switched) - switchedBefore, 1);
        // The bound, and at most the other unit's request under way.
        EXPECT_LE(test_server::Counts()["/first/pkg/" + name], static_cast<int>(bound) + 1);
    }
}

TEST_F(Transfer, TwoServersAnsweringWrongRangesAreGivenUpAndANewRoundCompletesFromAMendedOne)
{
    for (const char* fault : kWrongReplyFaults) {
        SCOPED_TRACE(fault);
        test_server::Clear();
        m_flags = ChunkFlagTable();
        DownloadManager manager;
        TwoRoots roots;
        manager.SetBaseUrl(roots.first);
        manager.SetOtherBaseUrl(roots.other);
        std::string name = std::string("both-") + fault[0] + fault[1] + ".zip";
        std::string source = ServeOnBoth(name, PatternBytes(2 * CHUNK_SIZE + 3, 32));
        test_server::SetFault("/first/pkg/" + name, fault);
        test_server::SetFault("/other/pkg/" + name, fault);
        m_task = DownloadTask{WideFromAnsi(name), L"pkg", static_cast<uint32_t>(source.size()), ""};
        m_job = DownloadJob{&m_task, nullptr, 0};
        ASSERT_TRUE(manager.Start(&m_job, m_flags));
        manager.PrepareUnits();
        ASSERT_TRUE(WaitUntil([&] { return manager.Servers().Check(); }));
        // Stopping puts the chunks held by the units back into the pending queue. EndRound comes
        // after it, so no unit still works on the job's mapping when the file is let go.
        manager.StopUnits();
        EXPECT_EQ(m_scene.LogCount("Download chunk succeed : " + name), 0);
        EXPECT_EQ(ReadWholeFile(name + ".tmp"), std::string(source.size(), '\0'));
        // The round ends: nothing pending, no download reported, the file let go.
        EXPECT_EQ(manager.EndRound(m_flags), &m_job);
        EXPECT_EQ(m_job.mapping, nullptr);
        EXPECT_EQ(m_job.file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(m_job.outstanding, 0);
        EXPECT_EQ(manager.PopPending(), nullptr);
        // Start at 1, so that a zero afterwards proves GetProgress wrote it.
        uint32_t total = 1, done = 1;
        manager.GetProgress(total, done);
        EXPECT_EQ(total, 0u);
        EXPECT_EQ(manager.EndRound(m_flags), nullptr);  // a second time: nothing under way
        // The first server is mended; the next round starts at it again.
        test_server::SetFault("/first/pkg/" + name, "");
        // Clears the give-up and sets both base URLs again. Without it the units would go on
        // taking turns without making a request.
        manager.Servers().NewRound(roots.first, roots.other);
        // EndRound left the job with no mapping, no file and nothing outstanding, so the same
        // object can be started again. No chunk succeeded in the first round, so m_flags is still
        // clear and all three chunks are queued.
        ASSERT_TRUE(manager.Start(&m_job, m_flags));
        manager.PrepareUnits();
        EXPECT_EQ(CollectUntilDone(manager, m_flags), &m_job);
        manager.StopUnits();
        EXPECT_TRUE(ReadWholeFile(name + ".tmp") == source);
    }
}

// The first request stalls and is ended by the shortened limit, which gives one curl error and one
// repeat warning. The fault covers only that request, so the second one delivers the chunk.
TEST_F(Transfer, AStalledTransferTimesOutAndTheChunkCompletes)
{
    DownLoadUnit::s_stallSeconds = 2;
    test_server::SetFault("/pkg/stall.zip", "stall:20*1");
    std::string source = StartJob("stall.zip", PatternBytes(CHUNK_SIZE, 11));
    EXPECT_TRUE(RunSingleUnit() == source);
    EXPECT_EQ(test_server::Counts()["/pkg/stall.zip"], 2);
    EXPECT_EQ(m_scene.LogCount("[ERROR]:curl_easy_perform\n"), 1);
    EXPECT_EQ(m_scene.LogCount("Repeat downLoad chunk : stall.zip 0\n"), 1);
}

TEST_F(Transfer, StopUnitsEndsTransfersUnderWayAndKeepsTheirChunksPending)
{
    // A reply that would take 100 s, and one that stalls after half its bytes
    // (until the 30 s stall limit). "At once" is far below either.
    for (const char* fault : {"rate:20000", "stall:60"}) {
        SCOPED_TRACE(fault);
        test_server::Clear();
        m_flags = ChunkFlagTable();
        // "slow-r" and "slow-s": the log is not cleared between the two passes, so the checks for
        // zero lines go by name.
        std::string name = std::string("slow-") + fault[0] + ".zip";
        test_server::SetFault("/pkg/" + name, fault);
        StartJob(name, PatternBytes(CHUNK_SIZE, 13));
        m_manager.PrepareUnits();
        ASSERT_TRUE(WaitUntil([] { return !test_server::Requests().empty(); }));
        Sleep(1500);  // the reply is under way
        DWORD start = GetTickCount();
        m_manager.StopUnits();
        // The unsigned difference stays right even if the tick count wraps in between.
        EXPECT_LT(GetTickCount() - start, 15000u);  // long before the reply could end
        EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);
        // Popping the chunk also empties the queue, so the next pass does not begin with a chunk
        // of this job.
        ChunkJob* chunk = m_manager.PopPending();  // waiting for the next start
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->index, 0);
        EXPECT_FALSE(chunk->done);
        // Neither a failure of the chunk nor an error of the transfer.
        EXPECT_EQ(m_scene.LogCount("Repeat downLoad chunk : " + name), 0);
        EXPECT_EQ(m_scene.LogCount("curl_easy_perform"), 0);
        // A stopped transfer is not tried a second time within its turn.
        EXPECT_EQ(test_server::Counts()["/pkg/" + name], 1);
        // The next pass overwrites m_job, and the fixture's destructor closes only the last one.
        CloseJobFiles(m_job);
    }
}

TEST_F(Transfer, AChunkWhoseViewCannotBeMappedGoesBackToThePendingQueue)
{
    // The server delivers the right bytes, so the mapping is the only thing that can fail.
    ServePackage("pkg/ro.zip", "12345");
    ASSERT_TRUE(WriteWholeFile("ro.zip.tmp", "00000"));
    // Opened for reading only. The mapping made from it is PAGE_READONLY, so a view for writing is
    // refused.
    CFileHandle file(CreateFileA("ro.zip.tmp", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    m_task = DownloadTask{L"ro.zip", L"pkg", 5, "pkg,ro.zip"};
    // Filled in by hand, with one chunk outstanding, because Start would create a writable mapping
    // of its own.
    m_job =
        DownloadJob{&m_task, CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 5, nullptr), 1};
    // A mapping object keeps its own reference to the file, so it stays valid after this handle is
    // closed.
    file.Close();
    ChunkJob chunk{&m_job, 5, 0, false};
    m_manager.PushPending(&chunk);
    DownLoadUnit unit(&m_manager);
    unit.Start();
    // A second error proves that the chunk went back to the queue and was taken out again.
    EXPECT_TRUE(WaitUntil([this] { return m_scene.LogCount("MapViewOfFile error") >= 2; }));
    unit.Stop();
    EXPECT_EQ(m_manager.CollectFinished(m_flags), nullptr);  // never accounted as finished
    EXPECT_EQ(m_manager.PopPending(), &chunk);               // but waiting to be fetched again
    EXPECT_FALSE(chunk.done);
    EXPECT_EQ(m_flags.flags[0], 0);
    EXPECT_GE(m_scene.LogCount("[ERROR]:MapViewOfFile error : ro.zip 0\n"), 2);
    EXPECT_EQ(m_scene.LogCount("Download chunk succeed"), 0);
    EXPECT_EQ(ReadWholeFile("ro.zip.tmp"), "00000");
}

// The buffer holds CHUNK_SIZE data bytes followed by a uint32_t count of the bytes received. The
// 64 bytes added behind it keep their fill value unless a write runs past the end.
TEST(WriteToBuffer, StoresAtTheCountAndNeverPastTheChunk)
{
    std::vector<char> buffer(DownLoadUnit::kBufferSize + 64, '\x5A');
    uint32_t count = 0;
    std::memcpy(&buffer[CHUNK_SIZE], &count, sizeof count);
    char data[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    // The return value is the number of bytes taken, 1 * 4. libcurl continues a transfer only if
    // it equals the number it offered.
    EXPECT_EQ(DownLoadUnit::WriteToBuffer(data, 1, 4, buffer.data()), 4u);
    EXPECT_EQ(std::string(buffer.data(), 4), "abcd");

    // Leaves room for three bytes, so the ten offered next (2 * 5) do not fit: "abc" is stored and
    // the rest is dropped.
    count = CHUNK_SIZE - 3;
    std::memcpy(&buffer[CHUNK_SIZE], &count, sizeof count);
    EXPECT_EQ(DownLoadUnit::WriteToBuffer(data, 2, 5, buffer.data()), 0u);  // ends the transfer
    EXPECT_EQ(std::string(&buffer[CHUNK_SIZE - 3], 3), "abc");
    std::memcpy(&count, &buffer[CHUNK_SIZE], sizeof count);
    // The count grows by all ten bytes offered, CHUNK_SIZE - 3 + 10, so an overlong reply cannot
    // pass for a complete chunk.
    EXPECT_EQ(count, CHUNK_SIZE + 7);  // never equal to any chunk length
    EXPECT_EQ(std::string(&buffer[DownLoadUnit::kBufferSize], 64), std::string(64, '\x5A'));
}

// Only the text of the URL is built: the unit is never started, so nothing connects to the
// address. Empty folder pieces are dropped, so "/x//y/" gives "x/y". The folder is split into at
// most eleven pieces; what is left stays in the last one with its slash escaped, hence "11%2F12".
TEST(ChunkUrl, BaseFolderPiecesAndNameEscaped)
{
    DownloadManager manager;
    manager.SetBaseUrl("http://127.0.0.1:1/");
    DownLoadUnit unit(&manager);
    struct Case {
        const char* folder;
        const char* name;
        const char* url;
    };
    // clang-format off
    const Case cases[] = {
        {"resource/pkg", "client.zip", "http://127.0.0.1:1/resource/pkg/client.zip"},
        {"", "a b~.zip", "http://127.0.0.1:1/a%20b~.zip"},
        {"/x//y/", "n", "http://127.0.0.1:1/x/y/n"},
        {"1/2/3/4/5/6/7/8/9/10/11/12", "n", "http://127.0.0.1:1/1/2/3/4/5/6/7/8/9/10/11%2F12/n"},
        // The same percent-encoded UTF-8 as the code page 936 bytes gave before.
        {"\xD7\xCA\xD4\xB4", "\xB0\xFC 1.zip", "http://127.0.0.1:1/%E8%B5%84%E6%BA%90/%E5%8C%85%201.zip"},
    };
    // clang-format on
    for (const Case& c : cases) {
        DownloadTask task{WideFromAnsi(c.name), WideFromAnsi(c.folder), 1, ""};
        DownloadJob job{&task, nullptr, 0};
        ChunkJob chunk{&job, 1, 0, false};
        std::string url;
        EXPECT_TRUE(unit.BuildChunkUrl(chunk, manager.BaseUrl(), url));
        EXPECT_EQ(url, c.url);
    }
}

}  // namespace
