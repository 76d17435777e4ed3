#include "platform/FileRetry.h"

#include <gtest/gtest.h>

#include "NarrowPaths.h"

#include <string>

#include "TestFiles.h"
#include "framework/DispatchingPause.h"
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

// The waits dispatch this thread's messages, as on the program's window thread.
class RetryWhileHeldTest : public ::testing::Test {
protected:
    RetryWhileHeldTest() { DispatchDuringFileRetries(); }
    ~RetryWhileHeldTest() override { SetFileRetryPause(nullptr); }
};

// A delete of a file another program holds with no sharing (as a scanner
// does), tried again while it is held, with the retries in the log.
TEST_F(RetryWhileHeldTest, RidesOutAShortHoldAndNothingElse)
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
TEST_F(RetryWhileHeldTest, AFileThatOutlastedTheRetriesIsTriedOnceAfterwards)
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

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return DefWindowProcA(window, message, wParam, lParam);
}

// What a wait does with a message for a window of this thread and with a
// request to quit, with the window layer's pause and with none (a sleep).
TEST_F(RetryWhileHeldTest, TheWindowLayersPauseDispatchesAndHandsAQuitBack)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = CountingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "RetryWaitCounter";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("RetryWaitCounter", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    int dispatched = 0;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dispatched));
    // clang-format off
    const struct { const char* name; FileRetryPause pause; bool quit; int tries; int seen; bool quitBack; } cases[] = {
        {"dispatching: a click is taken",  PauseDispatching, false, 2, 1, false},
        {"dispatching: a quit ends it",    PauseDispatching, true,  1, 0, true},
        {"sleeping: the message waits",    nullptr,          false, 2, 0, false},
        {"sleeping: the quit waits",       nullptr,          true,  2, 0, true},
    };
    // clang-format on
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFileRetryPause(c.pause);
        dispatched = 0;
        if (c.quit) PostQuitMessage(7);
        else PostMessageA(window, WM_APP, 0, 0);
        int tries = 0;
        int seenAtRetry = -1;
        RetryWhileHeld(L"delete", L"C:\\pause " + std::to_wstring(++row) + L".txt", [&] {
            if (++tries == 2) seenAtRetry = dispatched;
            SetLastError(tries == 2 ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION);
            return tries == 2;
        });
        EXPECT_EQ(tries, c.tries);
        if (c.tries == 2) {
            EXPECT_EQ(seenAtRetry, c.seen);
        }
        MSG msg;
        bool quitBack = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) quitBack = msg.wParam == 7;
            DispatchMessageA(&msg);
        }
        EXPECT_EQ(quitBack, c.quitBack);
    }
    DestroyWindow(window);
}

}  // namespace
