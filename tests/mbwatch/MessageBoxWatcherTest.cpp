// The message-box watcher against a program that shows two boxes in a row.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "TestFiles.h"
#include "platform/Handle.h"

namespace {

// The exit code, or the start's error as text. A start under Wine has once
// failed on a loaded machine right after the watcher's own start: it is tried
// three times, a second apart, before the test gives up.
struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string problem;
};

RunResult RunAndWait(const std::string& exe, DWORD timeoutMs)
{
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    RunResult result;
    for (int attempt = 0;; ++attempt) {
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &info))
            break;
        result.problem += "CreateProcess error " + std::to_string(GetLastError()) + "; ";
        if (attempt == 2)
            return result;
        Sleep(1000);
    }
    CProcessHandles started;
    started.Attach(info);
    if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &result.exitCode);
    else {
        TerminateProcess(info.hProcess, 1);
        result.problem = "did not end in time";
    }
    return result;
}

TEST(MessageBoxWatcher, RecordsEachBoxAndPressesTheButtonItsRuleNames)
{
    BoxWatcher watcher("OK", {{"WARNING!", "CANCEL"}});
    ASSERT_TRUE(watcher.Started());
    // The first box is cancelled by the rule, the second confirmed by default.
    RunResult run = RunAndWait(ExeFolder() + "\\two_boxes.exe", 60000);
    EXPECT_EQ(run.exitCode, DWORD(IDCANCEL * 10 + IDOK)) << run.problem;

    std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "WARNING!");
    EXPECT_EQ(boxes[0].text, u8"第一 first box");
    EXPECT_EQ(boxes[0].icon, "warning");
    EXPECT_EQ(boxes[0].owner, "ownerless");
    EXPECT_EQ(boxes[1].caption, "ERROR!");
    EXPECT_EQ(boxes[1].text, "line one\nline two");
    EXPECT_EQ(boxes[1].icon, "error");
}

}  // namespace
