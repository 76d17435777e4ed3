// The message-box door: every box goes through the seam, ownerless, with the
// type its caller asked for, and the caller gets the button back.
#include <gtest/gtest.h>

#include <string>

#include "MessageBoxRecorder.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

namespace {

// windows.h makes "MessageBox" a macro: the suite is named after the door.
TEST(MessageBoxDoor, ARecorderTakesTheSeamForItsScopeAndPutsItBack)
{
    // Taken before any recorder exists, so it is the function that must be back in place after the
    // inner scope ends.
    MessageBoxCall before = MessageBoxSeam();
    ASSERT_NE(before, nullptr);
    {
        MessageBoxRecorder recorder;
        EXPECT_NE(MessageBoxSeam(), before);
    }
    EXPECT_EQ(MessageBoxSeam(), before);
}

TEST(MessageBoxDoor, ABoxIsOwnerlessWithTheTypeAskedForAndAnswersTheButton)
{
    // The recorder answers with IDCANCEL, so a door that returned a fixed IDOK would be noticed.
    MessageBoxRecorder recorder(IDCANCEL);
    EXPECT_EQ(ShowMessageBox(kUninstallConfirm, kCaptionUninstaller, MB_OKCANCEL), IDCANCEL);
    // An ASSERT, because indexing the first box of an empty list below would be undefined.
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    const RecordedBox& box = recorder.Boxes()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, kUninstallConfirm);
    EXPECT_EQ(box.caption, kCaptionUninstaller);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL));
}

TEST(MessageBoxDoor, ATaskModalBoxHasAnOkButtonAndTheIconAskedFor)
{
    struct Row {
        const wchar_t* text;
        const wchar_t* caption;
        UINT icon;
    };
    // clang-format off
    const Row rows[] = {
        {kManifestFailed,  kCaptionWarning, MB_ICONWARNING},
        {kPackageMissing,  kCaptionError,   MB_ICONERROR},
    };
    // clang-format on
    MessageBoxRecorder recorder;
    // Both boxes are shown before anything is checked, so box i must match row i and the order of
    // recording is tested too.
    for (const Row& row : rows) ShowTaskModalBox(row.text, row.caption, row.icon);
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << i);
        EXPECT_EQ(recorder.Boxes()[i].text, rows[i].text);
        EXPECT_EQ(recorder.Boxes()[i].caption, rows[i].caption);
        // MB_OK is zero and adds no bit; it is written out to name the button expected.
        EXPECT_EQ(recorder.Boxes()[i].type, MB_OK | MB_TASKMODAL | rows[i].icon);
    }
}

TEST(FormatUserText, FillsEveryFieldWhateverTheLength)
{
    struct Row {
        size_t pathLength;
    };
    // 300 lies beyond MAX_PATH (260) and 40000 beyond 32767, so a fixed buffer of either size
    // would cut the text.
    const Row rows[] = {{1}, {120}, {300}, {40000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pathLength);
        const std::wstring path(row.pathLength, L'\u4E0B');  // 下
        // Comparing the whole sentence also proves that the words after the path were not lost.
        EXPECT_EQ(FormatUserText(kLeftoverInUseFormat, path.c_str()),
                  L"文件" + path + L"被其他程序占用,无法替换,请关闭该程序后重新运行程序");
    }
}

}  // namespace
