// The controller's launch steps on a never-shown main window: manifest fetch
// against the package servers, the start of the download, the final checks.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <commctrl.h>

#include <cstdlib>
#include <utility>

#include "encoding/TextConversion.h"
#include "NarrowPaths.h"
#include "BoxWatcher.h"
#include "CurrentFolder.h"
#include "MainWindowProbe.h"
#include "MessageBoxRecorder.h"
#include "ScopedOverride.h"
#include "TestDigest.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "WaitUntil.h"
#include "app/Md5.h"
#include "app/PackageHasher.h"
#include "download/DownloadManager.h"
#include "download/ResumeIdentity.h"
#include "texts/UserTexts.h"
#include "web/OccManager.h"

namespace {

using Downloader = MainWindowProbe::Downloader;

// A partial file as the download holds it when its last chunk is in
// (invalid when there is none).
CFileHandle HeldAsDownloaded(const char* path)
{
    // Sharing only FILE_SHARE_READ keeps others from writing, renaming or deleting the file while
    // this handle is open, and DELETE access lets the holder do so through it. OPEN_EXISTING makes
    // no file, which the "no partial file" row of the final checks relies on.
    return CFileHandle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The timer's part in the final checks of a downloaded package: the rename
// and the start of its check, then the check followed to its verdict.
BOOL FinalizeAndConclude(MainWindowProbe& dlg, CFileHandle output)
{
    if (!dlg.FinalizePackage(std::move(output))) return FALSE;
    EXPECT_TRUE(WaitUntil([&] { return !dlg.FollowPackageCheck(); }));
    return dlg.m_bPackageReady;
}

// The timer's part for a package the fetch thread found: its check started
// and followed to its verdict.
void ConcludeFoundPackage(MainWindowProbe& dlg)
{
    EXPECT_TRUE(WaitUntil([&] { return !dlg.FollowPackageCheck(); }));
}

// Runs each test in a scratch folder as the current directory, with the two
// package roots pointing at folders of the test server.
class ControllerTest : public ::testing::Test {
protected:
    // Runs before the test body, so both roots are in the environment before a probe window is
    // constructed. They end in a slash because relative paths are appended to them directly.
    void SetUp() override
    {
        test_server::Clear();
        m_primary = test_server::Root() + "primary/";
        m_fallback = test_server::Root() + "fallback/";
        _putenv_s("VARNEL_PRIMARY_ROOT", m_primary.c_str());
        _putenv_s("VARNEL_FALLBACK_ROOT", m_fallback.c_str());
        // The server's folder is not part of the scratch folder, so a manifest or package left
        // there by an earlier test would still be served. Tests that expect a server to fail
        // depend on this removal.
        RemoveTree(Served("primary"));
        RemoveTree(Served("fallback"));
    }

    // Turns a URL-style path into a Windows path under the server's folder:
    // "primary/res/client.zip" becomes "<folder>\primary\res\client.zip".
    static std::string Served(const std::string& relative)
    {
        std::string path = test_server::Folder() + "\\" + relative;
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    static void Serve(const std::string& relative, const std::string& bytes)
    {
        std::string path = Served(relative);
        // The search starts at index 3 to pass over the root backslash of a path such as
        // "C:\x\y.cfg", then makes one folder level per backslash. Failures are ignored because a
        // level may already exist; a folder that is really missing shows up in the write below.
        for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
            CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        // A failed ASSERT leaves only this helper, not the calling test: the test is marked as
        // failed but goes on running.
        ASSERT_TRUE(WriteWholeFile(path, bytes));
    }
    // The two servers keep the manifest under different folders. Any root name other than
    // "primary" gets the fallback's path, so a misspelt name would quietly serve the wrong one.
    static void ServeManifest(const std::string& root, const std::string& text)
    {
        std::string path = root == "primary" ? "resource/kestoPLOV/DownLoad_Mini/Download.cfg"
                                             : "resource/plov_kesto/DownLoad_Mini/Download.cfg";
        Serve(root + "/" + path, text);
    }

    // Declaration order matters: the guard needs the path of a folder that already exists, and
    // destruction in reverse order ends the guard before the folder object goes. Windows does not
    // remove a folder that is still a process's current directory.
    ScratchDir m_dir{"ctl"};
    CurrentFolderGuard m_folder{m_dir.Path()};
    std::string m_primary, m_fallback;
};

// Well formed as a digest (32 hex digits) but tied to no file's contents. Tests that verify
// package bytes compute their own digest with HexOf.
const char kDigest[] = "0123456789abcdef0123456789abcdef";

TEST_F(ControllerTest, PrimaryManifestBuildsTheTaskAndKeepsThePrimaryRoot)
{
    // The fields are folder, file name, size and digest. Nothing is served under the fallback
    // root, so a result of 1 can come only from the primary.
    ServeManifest("primary", std::string("res/mini,client.zip,1048576,") + kDigest);
    MainWindowProbe dlg(Downloader::CREATED);
    dlg.m_pDownloadManager->SetBaseUrl(m_primary);
    ASSERT_EQ(dlg.FetchManifest(), 1);
    EXPECT_EQ(dlg.m_pTask->remoteFolder, L"res/mini");
    EXPECT_EQ(dlg.m_pTask->fileName, L"client.zip");
    EXPECT_EQ(dlg.m_pTask->size, 1048576u);
    EXPECT_EQ(dlg.m_expectedMd5, kDigest);
    EXPECT_EQ(dlg.m_pDownloadManager->BaseUrl(), m_primary);
}

TEST_F(ControllerTest, APrimaryManifestOfThreeFieldsFallsBackAndSwitchesTheRoot)
{
    // The digest field is missing, so the transfer itself succeeds and the rejection comes from
    // checking the content. The folder "other" then shows whose manifest built the task.
    ServeManifest("primary", "res/mini,client.zip,5");
    ServeManifest("fallback", std::string("other,client.zip,7,") + kDigest);
    MainWindowProbe dlg(Downloader::CREATED);
    dlg.m_pDownloadManager->SetBaseUrl(m_primary);
    ASSERT_EQ(dlg.FetchManifest(), 1);
    EXPECT_EQ(dlg.m_pTask->remoteFolder, L"other");
    EXPECT_EQ(dlg.m_pDownloadManager->BaseUrl(), m_fallback);
    // The primary is the other server now: it takes over when the fallback fails.
    dlg.m_pDownloadManager->Servers().NoteRangeIgnored(m_fallback);
    EXPECT_EQ(dlg.m_pDownloadManager->BaseUrl(), m_primary);
}

TEST_F(ControllerTest, BothServersFailingShowsTheWarningAndBuildsNoTask)
{
    BoxWatcher watcher;
    MainWindowProbe dlg(Downloader::CREATED);
    // SetUp emptied both server folders and this test serves nothing, so both requests find no
    // manifest. The result is 0 here, against 1 when a task was built.
    EXPECT_EQ(dlg.FetchManifest(), 0);
    ASSERT_TRUE(watcher.WaitForBoxes(1));
    SeenBox box = watcher.Boxes()[0];
    EXPECT_EQ(box.caption, "WARNING!");
    EXPECT_EQ(box.text, u8"配置文件下载错误,请重新运行程序");
    EXPECT_EQ(box.icon, "warning");
    EXPECT_EQ(box.owner, "ownerless");
    EXPECT_EQ(dlg.m_pTask, nullptr);
}

TEST_F(ControllerTest, ADownloadStartWithoutAManifestWarnsAndStartsNothing)
{
    MessageBoxRecorder recorder;
    MainWindowProbe dlg(Downloader::CREATED);
    // FetchManifest was not called, so there is no task yet. StartDownload has to notice that
    // before it makes the partial file, which the last check looks for.
    dlg.StartDownload();
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].text, kManifestFailed);
    EXPECT_EQ(recorder.Boxes()[0].caption, kCaptionWarning);
    EXPECT_EQ(recorder.Boxes()[0].type, static_cast<UINT>(MB_OK | MB_TASKMODAL | MB_ICONWARNING));
    EXPECT_FALSE(FileExists("client.zip.tmp"));
}

// Stands in for GetDiskFreeSpaceExW. It reports success with zero bytes available, so the caller
// sees a full disk and not a failed query; the other two outputs are left unwritten.
BOOL WINAPI NoFreeSpace(LPCWSTR, PULARGE_INTEGER available, PULARGE_INTEGER, PULARGE_INTEGER)
{
    available->QuadPart = 0;
    return TRUE;
}

TEST_F(ControllerTest, ADownloadThatCannotStartEndsItsRoundForTheNextStart)
{
    const UINT warning = MB_OK | MB_TASKMODAL | MB_ICONWARNING;
    const UINT error = MB_OK | MB_TASKMODAL | MB_ICONERROR;
    // clang-format off
    struct { const char* row; bool diskFull; const char* blocker; const wchar_t* name; uint32_t size;
             const wchar_t* box; const wchar_t* caption; UINT type; } cases[] = {
        {"disk full",            true,  nullptr,          L"client.zip",   3000, kDiskFull,       kCaptionWarning, warning},
        {"output file not made", false, "client.zip.tmp", L"client.zip",   3000, kFileNotOpened,  kCaptionError,   error},
        {"name refused",         false, nullptr,          L"bad?name.zip", 3000, kFileNotCreated, kCaptionError,   error},
        {"nothing to map",       false, nullptr,          L"empty.zip",    0,    kFileNotMapped,  kCaptionError,   error},
    };
    // clang-format on
    for (const auto& c : cases) {
        MessageBoxRecorder recorder;
        ScopedOverride<DownloadManager::FreeSpaceFn> freeSpace(
            DownloadManager::s_getDiskFreeSpace,
            c.diskFull ? NoFreeSpace : DownloadManager::s_getDiskFreeSpace);
        // A folder where the partial file belongs: it cannot be opened as one.
        if (c.blocker) {
            ASSERT_TRUE(CreateDirectoryA(c.blocker, nullptr));
        }
        MainWindowProbe dlg(Downloader::CREATED);
        dlg.m_pTask.reset(new DownloadTask{c.name, L"res", c.size, "res,client.zip"});
        ASSERT_EQ(dlg.m_pDownloadManager->PrepareUnits(), 2);
        EXPECT_FALSE(dlg.StartDownload()) << "row " << c.row;
        EXPECT_EQ(dlg.m_pDownloadManager->UnitCount(), 0) << "row " << c.row;
        ASSERT_EQ(recorder.Boxes().size(), 1u) << "row " << c.row;
        EXPECT_EQ(recorder.Boxes()[0].text, c.box) << "row " << c.row;
        EXPECT_EQ(recorder.Boxes()[0].caption, c.caption) << "row " << c.row;
        EXPECT_EQ(recorder.Boxes()[0].type, c.type) << "row " << c.row;
        if (c.blocker) RemoveDirectoryA(c.blocker);
        DeleteFileA("empty.zip.tmp");
        // The cause gone, the next round starts.
        ScopedOverride<DownloadManager::FreeSpaceFn> room(DownloadManager::s_getDiskFreeSpace,
                                                          ::GetDiskFreeSpaceExW);
        dlg.m_pTask.reset(new DownloadTask{L"client.zip", L"res", 3000, "res,client.zip"});
        ASSERT_EQ(dlg.m_pDownloadManager->PrepareUnits(), 2);
        EXPECT_TRUE(dlg.StartDownload()) << "row " << c.row;
        dlg.m_pDownloadManager->StopUnits();
        dlg.m_pDownloadManager->EndRound(dlg.m_chunkFlags);
        dlg.EndStreamedInstall();  // as the round's end does: it lets go of the file
        DeleteFileA("client.zip.tmp");
    }
}

TEST_F(ControllerTest, APrimaryManifestThatFailsItsChecksIsNotDeliveredAndTheFallbackIsAsked)
{
    // Used unchanged by the two error-page rows, so only the HTTP status can reject it there. The
    // other rows spoil one field each: 4294967296, for example, is 2^32, one more than a 32-bit
    // size can hold.
    const std::string good = std::string("res/mini,client.zip,5,") + kDigest;
    // clang-format off
    struct { const char* row; std::string body; const char* fault; } cases[] = {
        {"error page 500",  good,                                            "status:500"},
        {"error page 404",  good,                                            "status:404"},
        {"three fields",    "res/mini,client.zip,5",                         ""},
        {"path outside",    std::string("res,..\\..\\evil.exe,5,") + kDigest, ""},
        {"device name",     std::string("res,CON,5,") + kDigest,             ""},
        {"size zero",       std::string("res,client.zip,0,") + kDigest,      ""},
        {"size over 32 bits", std::string("res,client.zip,4294967296,") + kDigest, ""},
        {"digest too short", "res,client.zip,5,0123456789abcdef",            ""},
    };
    // clang-format on
    ServeManifest("fallback", std::string("other,client.zip,7,") + kDigest);
    // Has to name the same file that ServeManifest writes for the primary. If the two drifted
    // apart, the fault would hit nothing and the error-page rows would be answered by a valid
    // primary manifest.
    const std::string primaryManifest = "/primary/resource/kestoPLOV/DownLoad_Mini/Download.cfg";
    for (const auto& c : cases) {
        ServeManifest("primary", c.body);
        ASSERT_TRUE(test_server::SetFault(primaryManifest, c.fault));
        // A fresh window for each row, because a successful fallback leaves the manager's base URL
        // switched to the fallback root.
        MainWindowProbe dlg(Downloader::CREATED);
        dlg.m_pDownloadManager->SetBaseUrl(m_primary);
        ASSERT_EQ(dlg.FetchManifest(), 1) << "row " << c.row;
        EXPECT_EQ(dlg.m_pTask->remoteFolder, L"other") << "row " << c.row;
        // No primary row carries the size 7, so this also rules out a task mixed from both
        // manifests.
        EXPECT_EQ(dlg.m_pTask->size, 7u) << "row " << c.row;
        EXPECT_EQ(dlg.m_pDownloadManager->BaseUrl(), m_fallback) << "row " << c.row;
        test_server::SetFault(primaryManifest, "");
    }
}

TEST_F(ControllerTest, ManifestsThatFailTheirChecksOnBothServersShowTheWarningAndBuildNoTask)
{
    // A valid manifest that fails only through the status set below, while the fallback's arrives
    // intact and fails on its digest. The two kinds of failure must end in the same warning.
    ServeManifest("primary", std::string("res,client.zip,5,") + kDigest);
    ServeManifest("fallback", "res,client.zip,5,not-a-digest");
    ASSERT_TRUE(test_server::SetFault("/primary/resource/kestoPLOV/DownLoad_Mini/Download.cfg",
                                      "status:500"));
    BoxWatcher watcher;
    MainWindowProbe dlg(Downloader::CREATED);
    EXPECT_EQ(dlg.FetchManifest(), 0);
    ASSERT_TRUE(watcher.WaitForBoxes(1));
    EXPECT_EQ(watcher.Boxes()[0].text, u8"配置文件下载错误,请重新运行程序");
    EXPECT_EQ(dlg.m_pTask, nullptr);
}

TEST_F(ControllerTest, AManifestWithWindowsLineEndsAndAnUpperCaseDigestVerifiesItsPackage)
{
    const std::string bytes = PatternBytes(3000, 6);
    std::string digest = HexOf(bytes);
    for (char& ch : digest) ch = static_cast<char>(toupper(ch));
    ServeManifest("primary", "res,client.zip,3000," + digest + "\r\n");
    MainWindowProbe dlg(Downloader::CREATED);
    ASSERT_EQ(dlg.FetchManifest(), 1);
    ASSERT_TRUE(WriteWholeFile("client.zip.tmp", bytes));
    BoxWatcher watcher;
    EXPECT_TRUE(FinalizeAndConclude(dlg, HeldAsDownloaded("client.zip.tmp")));
    EXPECT_TRUE(watcher.Boxes().empty());
}

TEST_F(ControllerTest, APartialFileIsResumedOnlyForThePackageItWasStartedFor)
{
    // Folder, name, size and digest joined as in the manifest. The first row stores exactly this
    // text, and the three "other" rows differ from it in one field each.
    const std::string identity = std::string("res,client.zip,5,") + kDigest;
    enum Outcome { RESUMED, DISCARDED };
    // clang-format off
    struct { const char* row; bool partial; const char* storedIdentity; Outcome outcome; } cases[] = {
        {"same package",            true,  "res,client.zip,5,0123456789abcdef0123456789abcdef", RESUMED},
        {"other digest",            true,  "res,client.zip,5,ffffffffffffffffffffffffffffffff", DISCARDED},
        {"other size",              true,  "res,client.zip,6,0123456789abcdef0123456789abcdef", DISCARDED},
        {"other folder",            true,  "new,client.zip,5,0123456789abcdef0123456789abcdef", DISCARDED},
        {"older build, no identity", true,  nullptr,                                            DISCARDED},
        {"no partial file",         false, "res,client.zip,5,0123456789abcdef0123456789abcdef", DISCARDED},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The rows share one scratch folder, so files of the previous row must go first. On the
        // first row there is nothing to delete and the failing calls do no harm.
        DeleteFileA("client.zip.tmp");
        DeleteFileA(kResumeIdentityFile);
        if (c.partial) {
            ASSERT_TRUE(WriteWholeFile("client.zip.tmp", "12345"));
        }
        if (c.storedIdentity) {
            ASSERT_TRUE(SaveResumeIdentity(kResumeIdentityFile, c.storedIdentity));
        }
        // Written in all rows, even without a partial file, so that a discard has a table to
        // remove.
        ASSERT_TRUE(WriteWholeFile(kResumeTableFile, std::string(1024, '\1')));
        MainWindowProbe dlg(Downloader::CREATED);
        dlg.m_pTask.reset(new DownloadTask{L"client.zip", L"res", 5, "res,client.zip"});
        dlg.m_expectedMd5 = kDigest;
        // Puts the window in the state of having found a download to resume. CheckPartialFile must
        // then keep the flag, the chunk flags, the partial file and the table together, or drop
        // all four; a mixture would skip chunks that are not on disk.
        dlg.m_bResumeFound = TRUE;
        dlg.m_chunkFlags.flags[0] = 1;
        dlg.CheckPartialFile();
        bool resumed = c.outcome == RESUMED;
        EXPECT_EQ(dlg.m_bResumeFound, resumed ? TRUE : FALSE) << "row " << c.row;
        EXPECT_EQ(dlg.m_chunkFlags.flags[0], resumed ? 1 : 0) << "row " << c.row;
        EXPECT_EQ(FileExists("client.zip.tmp"), resumed) << "row " << c.row;
        EXPECT_EQ(FileExists(kResumeTableFile), resumed) << "row " << c.row;
        // Whatever happened, the identity now names this manifest's package.
        EXPECT_TRUE(ResumeIdentityMatches(kResumeIdentityFile, identity)) << "row " << c.row;
    }
}

TEST_F(ControllerTest, APresentPackageMatchingTheManifestIsTakenAsReady)
{
    const std::string bytes = PatternBytes(3000, 5);
    ASSERT_TRUE(WriteWholeFile("client.zip", bytes));
    MainWindowProbe dlg(Downloader::CREATED);
    dlg.m_pTask.reset(new DownloadTask{L"client.zip", L"res", 3000, "res,client.zip"});
    dlg.m_expectedMd5 = HexOf(bytes);
    EXPECT_TRUE(dlg.StartOrSkipDownload());
    EXPECT_FALSE(dlg.m_bPackageReady);  // not before its check
    ConcludeFoundPackage(dlg);
    EXPECT_TRUE(dlg.m_bPackageReady);
    EXPECT_TRUE(dlg.m_checkedPackage.IsValid());
    dlg.m_checkedPackage.Close();
    EXPECT_TRUE(FileExists("client.zip"));
    EXPECT_FALSE(FileExists("client.zip.tmp"));
}

TEST_F(ControllerTest, AStalePresentPackageIsRemovedAndDownloadedAfresh)
{
    const std::string bytes = PatternBytes(3000, 5);
    Serve("primary/res/client.zip", bytes);
    ASSERT_TRUE(WriteWholeFile("client.zip", "stale"));
    MainWindowProbe dlg(Downloader::CREATED);
    dlg.m_pDownloadManager->SetBaseUrl(m_primary);
    dlg.m_pDownloadManager->PrepareUnits();
    dlg.m_pTask.reset(new DownloadTask{L"client.zip", L"res", 3000, "res,client.zip"});
    dlg.m_expectedMd5 = HexOf(bytes);
    dlg.StartOrSkipDownload();
    ConcludeFoundPackage(dlg);
    dlg.WaitForWorkerThreads();  // the thread that downloads it instead
    EXPECT_FALSE(dlg.m_bPackageReady);
    EXPECT_FALSE(FileExists("client.zip"));
    DownloadJob* job = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (job = dlg.m_pDownloadManager->CollectFinished(dlg.m_chunkFlags)); }));
    // Every chunk was hashed as it arrived: the digests are known at once.
    PackageDigests digests;
    ASSERT_NE(dlg.m_pHasher, nullptr);
    EXPECT_TRUE(dlg.m_pHasher->Finish(digests));
    EXPECT_EQ(Md5ToHex(digests.md5), HexOf(bytes));
    // Checked with them, then held.
    EXPECT_TRUE(
        FinalizeAndConclude(dlg, CFileHandle(std::exchange(job->file, INVALID_HANDLE_VALUE))));
    EXPECT_EQ(dlg.m_pHasher, nullptr);
    EXPECT_TRUE(dlg.m_checkedPackage.IsValid());
    EXPECT_FALSE(DeleteFileA("client.zip"));  // held until it is unpacked
    dlg.m_checkedPackage.Close();
    EXPECT_EQ(ReadWholeFile("client.zip"), bytes);
}

TEST_F(ControllerTest, FinalChecksShowTheirMessagesInOrder)
{
    struct Case {
        const char* name;
        std::string partial;  // "" for no partial file
        uint32_t size;
        bool upperDigest;
        BOOL accepted;
        std::vector<std::pair<std::string, std::string>> boxes;
        bool packageKept;
    };
    const std::string bytes = PatternBytes(2 * 1024 * 1024 + 1, 4);
    // clang-format off
    const Case cases[] = {
        {"exact", bytes, uint32_t(bytes.size()), false, TRUE, {}, true},
        {"no partial file", "", 5, false, FALSE, {{"ERROR!", u8"文件错误"}}, false},
        {"one byte short", bytes.substr(1), uint32_t(bytes.size()), false, FALSE,
         {{u8"提示!", u8"文件下载错误, 请重新下载"}, {"ERROR!", u8"文件验证错误"}}, false},
        {"upper-case digest", bytes, uint32_t(bytes.size()), true, TRUE, {}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        BoxWatcher watcher;
        DeleteFileA("client.zip");
        if (!c.partial.empty()) {
            ASSERT_TRUE(WriteWholeFile("client.zip.tmp", c.partial));
        }
        MainWindowProbe dlg(Downloader::CREATED);
        dlg.m_pTask.reset(new DownloadTask{L"client.zip", L"res", c.size, "res,client.zip"});
        dlg.m_expectedMd5 = HexOf(c.partial);
        if (c.upperDigest)
            for (char& ch : dlg.m_expectedMd5) ch = static_cast<char>(toupper(ch));
        dlg.m_chunkFlags.flags[0] = 1;
        EXPECT_EQ(FinalizeAndConclude(dlg, HeldAsDownloaded("client.zip.tmp")), c.accepted)
            << c.name;
        dlg.m_checkedPackage.Close();
        ASSERT_TRUE(watcher.WaitForBoxes(c.boxes.size())) << c.name;
        std::vector<std::pair<std::string, std::string>> seen;
        for (const SeenBox& box : watcher.Boxes()) seen.emplace_back(box.caption, box.text);
        EXPECT_EQ(seen, c.boxes) << c.name;
        EXPECT_EQ(FileExists("client.zip"), c.packageKept) << c.name;
        EXPECT_FALSE(FileExists("client.zip.tmp")) << c.name;
        if (!c.accepted && !c.partial.empty()) {
            EXPECT_EQ(dlg.m_chunkFlags.flags[0], 0) << c.name << ": resume state cleared";
        }
    }
}

// The real main window, ended as soon as it is initialised: whether its
// first tick is already waiting then (the timer itself is stopped first, so
// only a tick asked for at once can be there).
class FirstTickDlg : public CVarnelDlg {
public:
    BOOL OnInitDialog() override
    {
        BOOL result = CVarnelDlg::OnInitDialog();
        // KillTimer stops further ticks but does not take back a WM_TIMER message already posted
        // to the queue, so a tick asked for at once survives it.
        KillTimer(10001);
        MSG msg;
        // Takes at most one WM_TIMER message and compares its timer id, so a tick of some other
        // timer is not mistaken for the launch tick.
        firstTickWaiting =
            PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE) && msg.wParam == 10001;
        // Ends the modal loop from within initialisation, so DoModal returns by itself without
        // anyone closing the window.
        EndDialog(IDCANCEL);
        return result;
    }
    bool firstTickWaiting = false;
};

TEST_F(ControllerTest, TheLaunchStartsAsTheWindowOpensNotOnePeriodLater)
{
    // Both calls come before DoModal, because the common control classes and ActiveX hosting must
    // be ready when the dialog creates its controls.
    InitCommonControls();
    AfxEnableControlContainer();
    FirstTickDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(dlg.firstTickWaiting);
}

}  // namespace
