#include "platform/FileRetry.h"

#include <gtest/gtest.h>

#include "NarrowPaths.h"

#include <string>

#include "TestFiles.h"
#include "platform/Handle.h"
#include "log/LogWriter.h"
#include "encoding/TextConversion.h"

namespace {

enum Hold { NONE, LETS_GO_AFTER_ONE_RETRY, OUTLASTS_THE_RETRIES, READ_ONLY, CLOSED_MEANWHILE };

struct Case {
    const char* name;
    Hold hold;
    bool deleted;
    int tries;        // how often the step ran
    int retryLines;   // "File held" lines in the log
    bool givenUp;     // "File still held ... given up" in the log
};

CFileHandle HoldWithoutSharing(const std::string& path)
{
    return CFileHandle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A delete of a file another program holds with no sharing (as a scanner
// does), tried again while it is held, with the retries in the log.
TEST(RetryWhileHeld, RidesOutAShortHoldAndNothingElse)
{
    // clang-format off
    const Case cases[] = {
        {"not held",                   NONE,                    true,  1, 0, false},
        {"let go after one retry",     LETS_GO_AFTER_ONE_RETRY, true,  3, 2, false},
        {"held beyond the retries",    OUTLASTS_THE_RETRIES,    false, 5, 4, true},
        {"read-only: no wait helps",   READ_ONLY,               false, 1, 0, false},
        {"the window closed meanwhile", CLOSED_MEANWHILE,        false, 1, 1, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("retry");
        const std::string path = dir.File(std::string("held ") + c.name + ".txt");
        ASSERT_TRUE(WriteWholeFile(path, "x"));
        CFileHandle hold;
        if (c.hold != NONE && c.hold != READ_ONLY) hold = HoldWithoutSharing(path);
        if (c.hold == READ_ONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        int tries = 0;
        bool deleted;
        {
            LogWriter log(dir.File("log.txt"), LOG_NORMAL, false, true);
            deleted = RetryWhileHeld(L"delete", path, [&] {
                if (++tries == 3 && c.hold == LETS_GO_AFTER_ONE_RETRY) hold.Close();
                bool gone = DeleteFileA(path.c_str()) != FALSE;
                if (c.hold == CLOSED_MEANWHILE) FileRetriesAbandoned() = true;
                return gone;
            });
        }
        FileRetriesAbandoned() = false;
        std::string log = ReadLogFile(dir.File("log.txt"));
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(Count(log, "File held (error "), c.retryLines) << log;
        EXPECT_EQ(Count(log, "given up"), c.givenUp ? 1 : 0) << log;
        EXPECT_EQ(Count(log, ", delete retry 1 of 4 : " + path), c.retryLines > 0 ? 1 : 0) << log;
        hold.Close();
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A file that refused every retry is not waited for again: a real denial
// costs the wait once per file.
TEST(RetryWhileHeld, AFileThatOutlastedTheRetriesIsTriedOnceAfterwards)
{
    ScratchDir dir("retry");
    const std::string path = dir.File("denied.txt");
    ASSERT_TRUE(WriteWholeFile(path, "x"));
    CFileHandle hold = HoldWithoutSharing(path);
    int tries = 0;
    auto step = [&] {
        ++tries;
        return DeleteFileA(path.c_str()) != FALSE;
    };
    EXPECT_FALSE(RetryWhileHeld(L"delete", path, step));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(tries, 5);
    tries = 0;
    EXPECT_FALSE(RetryWhileHeld(L"delete", WideFromAnsi(path), step));
    EXPECT_EQ(tries, 1);
}

}  // namespace
