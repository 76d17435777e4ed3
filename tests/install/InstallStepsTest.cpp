// The whole install thread into a scratch drive: layout, the uninstaller in
// its own folder (Program Files pointed at the scratch folder), the four
// shortcuts read back through the shell link object, the uninstall entry in
// the real registry, a second install over the first, and installs that fail
// because a pointer cannot be placed.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>

#include "NarrowPaths.h"
#include "BoxWatcher.h"
#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "ZipWriter.h"
#include "platform/Handle.h"
#include "platform/Paths.h"
#include "platform/RegKey.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntry.h"
#include "install/UninstallEntryDetails.h"
#include "encoding/TextConversion.h"

namespace {

// Runs the install thread's body to its end and compares what lies on disk, in the shell links, in
// the registry and in the log with what a finished or a failed install leaves. The InstallRun
// fixture builds a small package and points drives and Program Files at a scratch folder; tests
// then spoil one condition, run the thread and read the outcome from m_bInstallDone and
// m_bInstallFailed. The package has to be in place before HoldCheckedPackage, and that has to come
// before the thread. ReportFailedInstall is called only once the thread has ended. The installed
// uninstaller is a copy of the running exe, which is why the exe's own path is needed.
std::string OwnExePath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

class InstallRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1ull << 40 is 1 TiB, so space runs out only in the tests that set a smaller figure.
        UseFakeDrives({{m_scratch.Path() + "\\", DRIVE_FIXED, true, 1ull << 40}});
        CreateDirectoryA(m_programFiles.c_str(), nullptr);
        UseProgramFilesAt(m_programFiles);
        // One stored entry, one folder entry and one deflated entry, so a good install has to cope
        // with all three. Unpacked they come to 8 + 5000 bytes.
        WriteWholeFile(m_start + "\\game.zip",
                       BuildZip({Stored("Launcher.exe", "launcher"), FolderEntry("game/"),
                                 Deflated("game/data/level.pak", PatternBytes(5000))}));
        // A successful install deletes this file, so a test that installs twice has to write it
        // again.
        WriteWholeFile(m_start + "\\DownloadFileflg.cfg", std::string(1024, '\1'));
        // The task names the package without a folder; it lies in m_start, which m_cwd has made
        // the current folder.
        m_dlg.m_pTask.reset(new DownloadTask{L"game.zip", L"pkg", 100, "pkg,game.zip"});
    }
    // The fakes hold for the whole process. gtest calls this even after a failed ASSERT in the
    // test body, so the next test starts with the real queries.
    void TearDown() override
    {
        UseRealShellFolders();
        UseRealDrives();
    }
    // Runs the install thread's body on a thread of its own, as the controller
    // does, with the package held open as its check leaves it.
    void RunInstallThread() { RunInstallThread(m_dlg); }
    // Takes the dialog as a parameter, so that a test can run a second install, or one per case,
    // beside the fixture's own m_dlg.
    static void RunInstallThread(MainWindowProbe& dlg)
    {
        HoldCheckedPackage(dlg);
        CHandle thread(CreateThread(nullptr, 0, CVarnelDlg::InstallThreadProc, &dlg, 0, nullptr));
        ASSERT_TRUE(thread.IsValid());
        // A thread that hangs fails the test after a minute. An ASSERT in here leaves only this
        // helper, not the test that called it, so callers still check the two flags.
        ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    }
    void ExpectNoShortcuts()
    {
        for (const std::string& link : {InstallDir() + "game\\卸载Quorrin.lnk", m_links.Desktop(),
                                        m_links.StartMenuLogin(), m_links.StartMenuUninstall()})
            EXPECT_FALSE(FileExists(link)) << link;
    }
    // Besides the missing pointers, the package must still be there: a later run installs from it.
    void ExpectFailedAndNothingPlaced()
    {
        EXPECT_FALSE(m_dlg.m_bInstallDone.load());
        EXPECT_TRUE(m_dlg.m_bInstallFailed.load());
        EXPECT_FALSE(FileExists(Uninstaller()));
        ExpectNoShortcuts();
        EXPECT_FALSE(UninstallEntryExists());
        EXPECT_TRUE(FileExists(m_start + "\\game.zip"));
    }
    std::string InstallDir() const { return m_scratch.Path() + "\\CalvornWebGame\\brisk-kesto\\"; }
    // The uninstaller lives apart from the game, under the Program Files folder; both paths keep
    // their last backslash, so file names are appended directly.
    std::string UninstallerFolder() const
    {
        return m_programFiles + "\\CalvornWebGame\\brisk-kesto\\";
    }
    std::string Uninstaller() const { return UninstallerFolder() + "brisk-kestoUninstall.exe"; }
    // The uninstaller and the shortcuts to it and to the launcher.
    void ExpectAllPointers()
    {
        // Compared inside EXPECT_TRUE, so that a difference does not print two whole executables.
        EXPECT_TRUE(ReadWholeFile(Uninstaller()) == ReadWholeFile(OwnExePath()));
        std::string game = InstallDir() + "game\\";
        // This shortcut lies among the game's files, in the game folder that the package itself
        // brings.
        ExpectShortcut(game + "卸载Quorrin.lnk", UninstallerFolder(), "brisk-kestoUninstall.exe",
                       "uninstall");
        ExpectShortcut(m_links.StartMenuUninstall(), UninstallerFolder(),
                       "brisk-kestoUninstall.exe", "uninstall");
        ExpectShortcut(m_links.StartMenuLogin(), InstallDir(), "Launcher.exe", "");
        ExpectShortcut(m_links.Desktop(), InstallDir(), "Launcher.exe", "");
    }
    void ExpectShortcut(const std::string& link, const std::string& folder, const char* target,
                        const char* arguments)
    {
        ShortcutFields fields = ReadShortcut(link);
        // Stops here when the link cannot be read, as its fields would then say nothing.
        ASSERT_TRUE(fields.loaded) << link;
        EXPECT_EQ(fields.target, folder + target) << link;
        EXPECT_EQ(fields.arguments, arguments) << link;
        // The working folder is expected with its last backslash, just as it is joined to the
        // target above.
        EXPECT_EQ(fields.workingFolder, folder) << link;
    }

    // The members are built in this order, before SetUp runs: the scratch folder, the paths below
    // it, the start folder, and only then the guards and the dialog that use them. Keep the order
    // when adding one.
    ScratchDir m_scratch{"install"};
    // The space in the name matters: the uninstall command has to be quoted to stay one path.
    std::string m_programFiles = m_scratch.File("Program Files");
    std::string m_start = m_scratch.File("start");
    // Exists for its side effect: the folder must be there before m_cwd, the next member, can
    // enter it.
    bool m_startMade = CreateDirectoryA(m_start.c_str(), nullptr) != FALSE;
    CurrentFolderGuard m_cwd{m_start};
    ShellShortcutGuard m_links;
    UninstallEntryGuard m_entry;
    CapturedLog m_log{m_scratch.File("log.txt")};
    // Last in the list and so destroyed first, while the scratch folder still exists.
    MainWindowProbe m_dlg;
};

// The window's timer handler writes the entry and hands off: the install
// thread has it run at once rather than at the next period.
TEST_F(InstallRun, AsksTheWindowForATickWhenDone)
{
    // A message-only window is never shown but has a queue, which belongs to this thread.
    HWND window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    m_dlg.m_hWnd = window;
    RunInstallThread();
    // The dialog must not keep a handle to a window that is about to be destroyed.
    m_dlg.m_hWnd = nullptr;
    MSG msg;
    // The test sets no timer and dispatches nothing, so a waiting WM_TIMER with id 10001 can only
    // come from the install. It is read before DestroyWindow, which throws away the window's
    // pending messages.
    bool tickWaiting =
        PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE) && msg.wParam == 10001;
    DestroyWindow(window);
    EXPECT_TRUE(m_dlg.m_bInstallDone.load());
    EXPECT_TRUE(tickWaiting);
}

TEST_F(InstallRun, LeavesTheLayoutTheShortcutsAndTheEntry)
{
    BoxWatcher watcher;
    RunInstallThread();
    EXPECT_TRUE(m_dlg.m_bInstallDone.load());
    EXPECT_FALSE(m_dlg.m_bInstallFailed.load());
    EXPECT_EQ(m_dlg.m_installDir, WideFromAnsi(InstallDir()));
    // The whole tree is compared, so a stray file left by the extraction would show up as well.
    EXPECT_EQ(ListTree(InstallDir()),
              "Launcher.exe game\\ game\\data\\ game\\data\\level.pak game\\卸载Quorrin.lnk");
    EXPECT_EQ(ListTree(m_programFiles),
              "CalvornWebGame\\ CalvornWebGame\\brisk-kesto\\ "
              "CalvornWebGame\\brisk-kesto\\brisk-kestoUninstall.exe");
    EXPECT_FALSE(FileExists(m_start + "\\DownloadFileflg.cfg"));
    EXPECT_TRUE(FileExists(m_start + "\\game.zip"));  // the hand-off deletes it
    EXPECT_FALSE(m_dlg.m_checkedPackage.IsValid());   // let go for that

    ExpectAllPointers();
    RegistryValue location = ReadUninstallValue("InstallLocation");
    // The length is given as size() + 1 to take in the terminating null, which is stored with a
    // REG_SZ value.
    EXPECT_EQ(location.bytes, std::string(InstallDir().c_str(), InstallDir().size() + 1));
    EXPECT_EQ(m_links.StartMenuLogin(), m_links.Group() + "\\登陆Quorrin.lnk");
    EXPECT_EQ(m_links.StartMenuUninstall(), m_links.Group() + "\\卸载Quorrin.lnk");
    EXPECT_TRUE(EndsWith(WideFromAnsi(m_links.Group()), L"\\Quorrin"));
    EXPECT_TRUE(EndsWith(WideFromAnsi(m_links.Desktop()), L"\\登陆Quorrin.lnk"));
    // Exactly one line: a successful install logs nothing else.
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"[NORMAL]:解压文件成功"});
    EXPECT_TRUE(watcher.Boxes().empty());
}

// Its name, its quoted command and the install folder, beside them only the
// details (UninstallEntryDetails), no URLInfoAbout in a build without the
// operator's address.
TEST_F(InstallRun, UninstallEntryHoldsItsNameItsQuotedCommandTheInstallFolderAndDetails)
{
    // The folder and the size are set by hand, as no install runs here; the entry is written
    // without drive D: having to hold the folder.
    m_dlg.m_installDir = L"D:\\CalvornWebGame\\brisk-kesto\\";
    m_dlg.m_unpackedBytes = 1025;
    ASSERT_TRUE(m_dlg.WriteUninstallEntry());
    ASSERT_TRUE(m_dlg.WriteUninstallEntry());  // a later install writes it again over the first
    const std::string command = "\"" + Uninstaller() + "\" uninstall";
    const std::string folder = "D:\\CalvornWebGame\\brisk-kesto\\";
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", "Quorrin"}, {"UninstallString", command}, {"InstallLocation", folder}};
    for (const auto& value : values) {
        RegistryValue read = ReadUninstallValue(value.first);
        EXPECT_EQ(read.type, DWORD(REG_SZ)) << value.first;
        EXPECT_EQ(read.bytes, std::string(value.second.c_str(), value.second.size() + 1))
            << value.first;
    }
    // The key is opened in the 32-bit view, which on 64-bit Windows is kept apart from the 64-bit
    // one.
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE,
                       L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Calvorn",
                       KEY_READ | KEY_WOW64_32KEY),
              ERROR_SUCCESS);
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                     nullptr, nullptr, nullptr);
    // The three values above, EstimatedSize and five more details. A value added to the entry has
    // to be counted here.
    EXPECT_EQ(count, 9u);
    RegistryValue size = ReadUninstallValue("EstimatedSize");
    EXPECT_EQ(size.type, DWORD(REG_DWORD));
    // A DWORD is stored with its lowest byte first. The length 4 is needed because the string
    // would otherwise end at the first null.
    EXPECT_EQ(size.bytes, std::string("\2\0\0\0", 4));  // 1025 bytes: 2 KiB
    EXPECT_FALSE(ReadUninstallValue("URLInfoAbout").found);
    // The value was written with a last backslash; it is read back without one.
    EXPECT_EQ(RegisteredInstallFolder(), L"D:\\CalvornWebGame\\brisk-kesto");
    EXPECT_FALSE(IsEarlierEntryLayout());
}

// An entry of the earlier layout names no InstallLocation: the folder is
// read from its UninstallString, existing or not; one that names no
// install folder names none.
TEST_F(InstallRun, RegisteredInstallFolderOfTheEarlierLayout)
{
    struct Case {
        const char* folder;
        // An empty string means that no install folder is recognised: the last piece must be
        // brisk-kesto, and that name alone, without a folder above it, is not enough.
        const char* read;
    };
    // clang-format off
    const Case cases[] = {
        {"D:\\CalvornWebGame\\brisk-kesto", "D:\\CalvornWebGame\\brisk-kesto"},
        {"D:\\Games\\other",                ""},
        {"brisk-kesto",                    ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        WriteEarlierUninstallEntry(c.folder);
        // Checked for the refused folders too: the layout is told apart whether or not the entry
        // names a usable folder.
        EXPECT_TRUE(IsEarlierEntryLayout()) << c.folder;
        EXPECT_EQ(AnsiFromWide(RegisteredInstallFolder()), c.read) << c.folder;
    }
}

// 1025 bytes are one KiB and one byte, so 2. cap * 1024 bytes are exactly the largest count a
// DWORD holds; one byte more would round up to 0x100000000, whose low 32 bits are 0. For ~0ull,
// adding 1023 before the division would wrap round to 1022 and give 0 as well, so the cap must
// hold there too.
TEST(UninstallEntryDetails, EstimatedSizeIsWholeKiBRoundedUpAndCappedAtADword)
{
    const unsigned long long cap = 0xFFFFFFFFull;
    // clang-format off
    const struct { unsigned long long bytes; DWORD kib; } cases[] = {
        {0, 0}, {1, 1}, {1024, 1}, {1025, 2},
        {cap * 1024, MAXDWORD}, {cap * 1024 + 1, MAXDWORD}, {~0ull, MAXDWORD},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(EstimatedSizeKiB(c.bytes), c.kib) << c.bytes;
}

// The uninstaller finds the game through the entry: a folder no code page
// spells, and one past MAX_PATH, come back whole.
TEST_F(InstallRun, RegisteredInstallFolderReadsBackUnicodeAndLongFolders)
{
    const std::wstring root = WideFromAnsi(m_scratch.Path());
    // Grows by 41 characters a step until it has at least 300, past MAX_PATH, while each single
    // name stays short enough for the file system.
    std::wstring deep = root;
    while (deep.size() < 300) deep += L"\\" + std::wstring(40, L'd');
    for (const std::wstring& parent : {root + L"\\下载 한국 Ünï", deep}) {
        const std::wstring folder = parent + L"\\brisk-kesto";
        // Makes the levels one at a time, each time up to the next backslash: below root "C:\\t",
        // the folder "C:\\t\\a\\brisk-kesto" gives "C:\\t\\" and then "C:\\t\\a". Results are not
        // checked, since a level may exist already. The last piece has no backslash after it and
        // is left to the checked call below.
        for (size_t at = root.size() + 1; at != std::wstring::npos; at = folder.find(L'\\', at + 1))
            CreateDirectoryW(LongPathForm(folder.substr(0, at)).c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryW(LongPathForm(folder).c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        // Passed with a last backslash, as the install folder has it, and expected back without.
        WriteUninstallEntry(folder + L"\\");
        EXPECT_EQ(RegisteredInstallFolder(), folder) << folder.size() << " characters";
    }
}

TEST_F(InstallRun, SecondInstallOverwritesEverythingWithoutAMessage)
{
    RunInstallThread();
    std::string game = InstallDir() + "game\\";
    // Each file the first install placed is spoiled, so a correct one afterwards can only come
    // from the second.
    for (const std::string& file :
         {Uninstaller(), game + "卸载Quorrin.lnk", m_links.Desktop(), m_links.StartMenuLogin(),
          m_links.StartMenuUninstall(), InstallDir() + "Launcher.exe"})
        ASSERT_TRUE(WriteWholeFile(file, "stale")) << file;
    WriteWholeFile(m_start + "\\DownloadFileflg.cfg", std::string(1024, '\1'));
    BoxWatcher watcher;
    // A new dialog stands for a new run of the program. The package is still there, because the
    // install thread itself does not delete it.
    MainWindowProbe again;
    again.m_pTask.reset(new DownloadTask{L"game.zip", L"pkg", 100, "pkg,game.zip"});
    RunInstallThread(again);
    EXPECT_TRUE(again.m_bInstallDone.load());
    EXPECT_FALSE(again.m_bInstallFailed.load());
    EXPECT_EQ(ReadWholeFile(InstallDir() + "Launcher.exe"), "launcher");
    ExpectAllPointers();
    EXPECT_TRUE(watcher.Boxes().empty());
}

std::wstring NoDesktop(int csidl)
{
    // Only the desktop has no path; the other folders are answered as in the rest of the tests.
    return csidl == CSIDL_DESKTOPDIRECTORY ? std::wstring() : TestShellFolder(csidl);
}

TEST_F(InstallRun, UnresolvableDesktopOnlyLosesTheDesktopShortcut)
{
    ShellFolderSeam() = NoDesktop;
    RunInstallThread();
    EXPECT_FALSE(FileExists(m_links.Desktop()));
    EXPECT_TRUE(ReadShortcut(m_links.StartMenuLogin()).loaded);
    EXPECT_TRUE(ReadShortcut(m_links.StartMenuUninstall()).loaded);
    // A desktop that cannot be found is tolerated, unlike a start-menu group that is blocked,
    // which fails the install further down.
    EXPECT_TRUE(m_dlg.m_bInstallDone.load());
}

TEST_F(InstallRun, FolderThatCannotBeMadeFailsTheInstall)
{
    CreateDirectoryA(m_scratch.File("CalvornWebGame").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(m_scratch.File("CalvornWebGame\\brisk-kesto"), "in the way"));
    BoxWatcher watcher;
    RunInstallThread();
    ASSERT_TRUE(watcher.WaitForBoxes(1));
    EXPECT_EQ(watcher.Boxes()[0].caption, u8"异常");
    ExpectFailedAndNothingPlaced();
    // The extraction logs its outcome either way, so an empty log shows that it was never reached.
    EXPECT_TRUE(m_log.Lines().empty());
}

// The user sees one box per failed install: the folder's own, with its error
// code, or else the install-failure warning.
TEST_F(InstallRun, AFailedInstallIsReportedInExactlyOneBox)
{
    struct Case {
        const char* what;
        bool folderInTheWay;
        const char* caption;
        // Null where the text is not compared, because it holds a path and an error code.
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"folder not made",   true,  u8"异常",     nullptr},
        {"extraction failed", false, "WARNING!", u8"游戏安装失败,请检查磁盘空间后重新运行程序"},
    };
    // clang-format on
    ASSERT_TRUE(WriteWholeFile(m_start + "\\game.zip", BuildZip({Stored("../escape.txt", "x")})));
    // Made beforehand so that the first case can put a file in brisk-kesto's place.
    CreateDirectoryA(m_scratch.File("CalvornWebGame").c_str(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = m_scratch.File("CalvornWebGame\\brisk-kesto");
        // The cases depend on their order: the second removes the file the first one wrote, and
        // DeleteFileA would fail if it were not there.
        ASSERT_TRUE(c.folderInTheWay ? WriteWholeFile(folder, "in the way")
                                     : DeleteFileA(folder.c_str()) != FALSE);
        MainWindowProbe dlg;
        dlg.m_pTask.reset(new DownloadTask{L"game.zip", L"pkg", 100, "pkg,game.zip"});
        BoxWatcher watcher;
        RunInstallThread(dlg);
        ASSERT_TRUE(dlg.m_bInstallFailed.load());
        // The folder's own box has been shown by the install thread already, so this call must add
        // none in the first case and exactly one in the second.
        dlg.ReportFailedInstall();
        // Each box is recorded before it is answered, so both are in by now.
        std::vector<SeenBox> boxes = watcher.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
        if (c.text) {
            EXPECT_EQ(boxes[0].text, c.text);
        }
    }
}

// Whatever stops the extraction, the install places nothing that points at
// the game, reports failure instead of done, and keeps the package.
TEST_F(InstallRun, FailedExtractionPlacesNothingAndKeepsThePackage)
{
    // Each case fails for a reason of its own: 4000 free bytes are fewer than the 5008 the package
    // unpacks to, one entry name leads out of the folder, and the last package lacks its final 30
    // bytes. A zip's end record takes at least 22 bytes, so it goes missing with them.
    struct Case {
        const char* what;
        std::string package;
        unsigned long long freeBytes;
        const char* logLine;
    };
    // Read before the loop, which overwrites game.zip in every case.
    const std::string good = ReadWholeFile(m_start + "\\game.zip");
    // clang-format off
    const Case cases[] = {
        {"disk too small", good,                                     4000,       "[ERROR]:磁盘空间不足"},
        {"refused name",   BuildZip({Stored("Launcher.exe", "launcher"),
                                     Stored("../escape.txt", "x")}), 1ull << 40, "[NORMAL]:解压失败"},
        {"truncated",      good.substr(0, good.size() - 30),         1ull << 40, "[NORMAL]:解压失败"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteWholeFile(m_start + "\\game.zip", c.package)) << c.what;
        UseFakeDrives({{m_scratch.Path() + "\\", DRIVE_FIXED, true, c.freeBytes}});
        CapturedLog log(m_scratch.File("case-log.txt"));
        MainWindowProbe dlg;
        dlg.m_pTask.reset(new DownloadTask{L"game.zip", L"pkg", 100, "pkg,game.zip"});
        BoxWatcher watcher;
        RunInstallThread(dlg);
        EXPECT_FALSE(dlg.m_bInstallDone.load()) << c.what;
        EXPECT_TRUE(dlg.m_bInstallFailed.load()) << c.what;
        EXPECT_FALSE(FileExists(Uninstaller())) << c.what;
        ExpectNoShortcuts();
        // The package must be the same byte for byte, not merely present.
        EXPECT_TRUE(ReadWholeFile(m_start + "\\game.zip") == c.package) << c.what;
        // The handle is let go after a failure too, so the kept file does not stay held open.
        EXPECT_FALSE(dlg.m_checkedPackage.IsValid()) << c.what;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.logLine}) << c.what;
        // The thread shows no box for a failed extraction. The warning comes from
        // ReportFailedInstall, which is not called here.
        EXPECT_TRUE(watcher.Boxes().empty()) << c.what;
        // The next case opens the same log name and expects to find only its own line.
        DeleteFileA(m_scratch.File("case-log.txt").c_str());
    }
}

TEST_F(InstallRun, PackageKeptAfterAFullDiskInstallsOnceThereIsRoom)
{
    UseFakeDrives({{m_scratch.Path() + "\\", DRIVE_FIXED, true, 100}});
    RunInstallThread();
    ASSERT_TRUE(m_dlg.m_bInstallFailed.load());
    // With 100 bytes free nothing is unpacked, not even the 8-byte launcher, which would have
    // fitted alone.
    EXPECT_EQ(ListTree(InstallDir()), "");
    UseFakeDrives({{m_scratch.Path() + "\\", DRIVE_FIXED, true, 1ull << 40}});
    // Uses the same package file, never rewritten in between; only the free space differs from the
    // first run.
    MainWindowProbe again;
    again.m_pTask.reset(new DownloadTask{L"game.zip", L"pkg", 100, "pkg,game.zip"});
    RunInstallThread(again);
    EXPECT_TRUE(again.m_bInstallDone.load());
    EXPECT_FALSE(again.m_bInstallFailed.load());
    EXPECT_TRUE(ReadShortcut(m_links.Desktop()).loaded);
    EXPECT_EQ(ReadWholeFile(InstallDir() + "Launcher.exe"), "launcher");
}

// The install fails, with the install-failure box the timer shows, when the
// uninstaller or a shortcut cannot be placed: no entry is left, and none of
// the shortcuts, so nothing points at a missing uninstaller.
TEST_F(InstallRun, APointerThatCannotBePlacedFailsTheInstallAndRegistersNothing)
{
    struct Case {
        const char* what;
        // Puts the obstacle in place and returns whether that worked, so a case cannot pass
        // because its obstacle was missing.
        std::function<bool()> obstruct;
    };
    const std::string games = m_programFiles + "\\CalvornWebGame";
    const Case cases[] = {
        {"a file in the games folder's place", [&] { return WriteWholeFile(games, "in the way"); }},
        {"an uninstaller folder anyone may change",
         [&] {
             // The folder is there and can be written to, so nothing but its access rights can
             // make the install fail.
             return EnsureFolderExists(UninstallerFolder()) &&
                    LetEveryoneChange(UninstallerFolder());
         }},
        {"a games folder anyone may change",
         [&] { return EnsureFolderExists(games + "\\") && LetEveryoneChange(games); }},
        {"a file in the start-menu group's place",
         [&] { return WriteWholeFile(m_links.Group(), "in the way"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.obstruct());
        MainWindowProbe dlg;
        dlg.m_pTask.reset(new DownloadTask{L"game.zip", L"pkg", 100, "pkg,game.zip"});
        BoxWatcher watcher;
        RunInstallThread(dlg);
        EXPECT_FALSE(dlg.m_bInstallDone.load());
        EXPECT_TRUE(dlg.m_bInstallFailed.load());
        // In all of these cases the thread shows no box of its own; the single one counted below
        // comes from this call, with the same text whatever the obstacle was.
        dlg.ReportFailedInstall();
        std::vector<SeenBox> boxes = watcher.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, u8"游戏安装失败,请检查磁盘空间后重新运行程序");
        EXPECT_FALSE(UninstallEntryExists());
        // Checked for every obstacle, so shortcuts placed before the failing step must have been
        // taken away again.
        ExpectNoShortcuts();
        EXPECT_TRUE(FileExists(m_start + "\\game.zip"));
        SetFileAttributesA(m_links.Group().c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(m_links.Group().c_str());
        // The games path is a file in the first case and a folder in the others, so both ways of
        // removing it are tried and the one that does not fit does nothing. The next case needs
        // the place free.
        RemoveTree(games);
        DeleteFileA(games.c_str());
    }
}

}  // namespace
