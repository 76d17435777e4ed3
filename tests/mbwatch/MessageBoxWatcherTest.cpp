// The message-box watcher against a program that shows two boxes in a row.
#include <windows.h>

#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "TestFiles.h"
#include "platform/Handle.h"

namespace {

DWORD RunAndWait(const std::string& exe, DWORD timeoutMs)
{
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return 0xFFFFFFFF;
    CProcessHandles started;
    started.Attach(info);
    DWORD code = 0xFFFFFFFE;
    if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &code);
    else
        TerminateProcess(info.hProcess, 1);
    return code;
}

TEST(MessageBoxWatcher, RecordsEachBoxAndPressesTheButtonItsRuleNames)
{
    BoxWatcher watcher("OK", {{"WARNING!", "CANCEL"}});
    ASSERT_TRUE(watcher.Started());
    // The first box is cancelled by the rule, the second confirmed by default.
    EXPECT_EQ(RunAndWait(ExeFolder() + "\\two_boxes.exe", 60000), DWORD(IDCANCEL * 10 + IDOK));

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
