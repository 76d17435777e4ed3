// The uninstaller through the real exe: stage A (the uninstaller in its own
// folder under the prefix's Program Files) started with "uninstall", stage B
// started by it from a fresh folder in the temp folder, every box pressed by
// the watcher; the temp folder of both is a scratch folder.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <functional>

#include "NarrowPaths.h"
#include "BoxWatcher.h"
#include "InstallTestSupport.h"
#include "TestFiles.h"
#include "WaitUntil.h"
#include "platform/Handle.h"
#include "install/InstallLocation.h"
#include "install/InstalledRelease.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntry.h"

namespace {

// The environment of the test process with the temp folder replaced. The
// exe folder is not on the search path: the copies run without the DLLs.
std::string ChildEnvironment(const std::string& tempFolder)
{
    std::string block;
    wchar_t* all = GetEnvironmentStringsW();
    for (const wchar_t* entry = all; *entry; entry += wcslen(entry) + 1) {
        std::string text = AnsiFromWide(entry);
        std::string name = text.substr(0, text.find('='));
        if (lstrcmpiA(name.c_str(), "TMP") != 0 && lstrcmpiA(name.c_str(), "TEMP") != 0)
            block += text + '\0';
    }
    FreeEnvironmentStringsW(all);
    block += "TMP=" + tempFolder + '\0' + "TEMP=" + tempFolder + '\0';
    return block + '\0';
}

CHandle StartProgram(const std::string& exe, const std::string& arguments,
                     const std::string& tempFolder, const char* currentFolder = nullptr)
{
    std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::string environment = ChildEnvironment(tempFolder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, &environment[0],
                        currentFolder, &startup, &info))
        return CHandle();
    CHandle thread(info.hThread);
    return CHandle(info.hProcess);
}

bool IsProcessRunning(const char* exeName)
{
    CFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        found = lstrcmpiW(entry.szExeFile, WideFromAnsi(exeName).c_str()) == 0;
    return found;
}

bool WaitUntilGone(const char* exeName)
{
    return WaitUntil([&] { return !IsProcessRunning(exeName); });
}

using Boxes = std::vector<std::pair<std::string, std::string>>;  // caption, text

Boxes CaptionsAndTexts(const BoxWatcher& watcher)
{
    Boxes seen;
    for (const SeenBox& box : watcher.Boxes()) seen.push_back({box.caption, box.text});
    return seen;
}

const std::pair<std::string, std::string> kQuestion{u8"卸载程序", u8"确定卸载游戏？"};
const std::pair<std::string, std::string> kDone{u8"卸载程序", u8"卸载完成"};
const std::pair<std::string, std::string> kRetry{u8"卸载程序", u8"卸载失败，请重试？"};
const std::pair<std::string, std::string> kFilesRemain{
    u8"卸载程序", u8"部分文件无法删除,请退出游戏后重新运行卸载程序"};
const std::pair<std::string, std::string> kGameRuns{u8"卸载失败",
                                                    u8"游戏正在运行中，请先退出游戏！"};

// The uninstaller's folder under the prefix's Program Files: made for a
// test, removed afterwards with its games folder when that was new.
class UninstallerFolderGuard {
public:
    UninstallerFolderGuard() : m_gamesExisted(FolderExists(Games())) {}
    ~UninstallerFolderGuard()
    {
        RemoveTree(Folder());
        if (!m_gamesExisted) RemoveTree(Games());
    }
    UninstallerFolderGuard(const UninstallerFolderGuard&) = delete;
    UninstallerFolderGuard& operator=(const UninstallerFolderGuard&) = delete;
    static std::string Folder() { return AnsiFromWide(UninstallerFolder()); }
    static std::string Games() { return Folder().substr(0, Folder().rfind('\\')); }

private:
    bool m_gamesExisted;
};

class Uninstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryA(m_temp.c_str(), nullptr);
        ASSERT_TRUE(EnsureFolderExists(m_install + "\\game\\"));
        EnsureFolderExists(m_install + "\\data\\");
        WriteWholeFile(m_install + "\\Launcher.exe", "launcher");
        WriteWholeFile(m_install + "\\data\\level.pak", "level");
        ASSERT_TRUE(EnsureFolderExists(m_uninstallerFolder.Folder() + "\\"));
        ASSERT_TRUE(CopyFileA(RealExe().c_str(), Uninstaller().c_str(), FALSE));
        MainWindowProbe dlg;
        dlg.m_installDir = WideFromAnsi(m_install + "\\");
        CreateShortcut(m_install + "\\game\\卸载Quorrin.lnk", m_uninstallerFolder.Folder() + "\\",
                       "brisk-kestoUninstall.exe", "uninstall");
        dlg.AddStartMenuLoginShortcut(L"Launcher.exe");
        dlg.AddStartMenuUninstallShortcut(L"brisk-kestoUninstall.exe");
        dlg.AddDesktopLoginShortcut(L"Launcher.exe");
        ASSERT_TRUE(dlg.WriteUninstallEntry());
    }
    static std::string RealExe() { return ExeFolder() + "\\plov_kesto_Varnel.exe"; }
    std::string Uninstaller() const { return AnsiFromWide(UninstallerPath()); }
    // The folders stage A made for its copy in the temp folder.
    std::vector<std::string> CopyFolders() const
    {
        std::vector<std::string> found;
        WIN32_FIND_DATAA item;
        HANDLE listing = FindFirstFileA((m_temp + "\\brisk-kestoUninstall.*").c_str(), &item);
        for (BOOL more = listing != INVALID_HANDLE_VALUE; more;
             more = FindNextFileA(listing, &item))
            if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                found.push_back(m_temp + "\\" + item.cFileName);
        if (listing != INVALID_HANDLE_VALUE) FindClose(listing);
        return found;
    }
    // A copy folder made by hand, named as stage A names its folders.
    std::string PreparedFolder() const { return m_temp + "\\brisk-kestoUninstall.1"; }
    std::string TempCopy() const { return PreparedFolder() + "\\brisk-kestoUninstall.exe"; }
    std::string HandOver() const { return PreparedFolder() + "\\brisk-kestoUninstallConfig"; }
    // Stage B's two files, as stage A leaves them, in PreparedFolder().
    void PrepareStageB(const std::string& installFolder)
    {
        CreateDirectoryA(PreparedFolder().c_str(), nullptr);
        ASSERT_TRUE(WriteWholeFile(HandOver(), installFolder + "\r\n"));
        ASSERT_TRUE(CopyFileA(RealExe().c_str(), TempCopy().c_str(), FALSE));
    }

    // Runs `exe uninstall` to its end (stage A, or the blocked run).
    void RunStageA(const std::string& exe, const std::string& tempFolder,
                   const char* currentFolder = nullptr)
    {
        CHandle process = StartProgram(exe, "uninstall", tempFolder, currentFolder);
        ASSERT_TRUE(process.IsValid());
        ASSERT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    }
    // Stage A, then stage B up to its last box and its end.
    void RunBothStages(BoxWatcher& watcher)
    {
        RunStageA(Uninstaller(), m_temp + "\\");
        ASSERT_TRUE(watcher.WaitForBoxes(2, 60000));
        ASSERT_TRUE(WaitUntilGone("brisk-kestoUninstall.exe"));
    }
    void ExpectNothingRemoved()
    {
        EXPECT_EQ(ListTree(m_games),
                  "brisk-kesto\\ brisk-kesto\\Launcher.exe brisk-kesto\\data\\ "
                  "brisk-kesto\\data\\level.pak brisk-kesto\\game\\ "
                  "brisk-kesto\\game\\卸载Quorrin.lnk");
        EXPECT_TRUE(ReadWholeFile(Uninstaller()) == ReadWholeFile(RealExe()));
        for (const std::string& link :
             {m_links.Desktop(), m_links.StartMenuLogin(), m_links.StartMenuUninstall()})
            EXPECT_TRUE(FileExists(link)) << link;
        EXPECT_TRUE(UninstallEntryExists());
        EXPECT_EQ(ListTree(m_temp).find("brisk-kestoUninstallConfig"), std::string::npos);
    }
    // The three shortcuts removed, as a removal cut short may have left them.
    void RemoveShortcuts()
    {
        RemoveDesktopLoginShortcut();
        RemoveStartMenuLoginShortcut();
        RemoveStartMenuUninstallShortcut();
    }
    void ExpectShortcutsGone()
    {
        for (const std::string& link :
             {m_links.Desktop(), m_links.StartMenuLogin(), m_links.StartMenuUninstall()})
            EXPECT_FALSE(FileExists(link)) << link;
    }

    UninstallerFolderGuard m_uninstallerFolder;
    ScratchDir m_scratch{"uninstall"};
    std::string m_temp = m_scratch.File("tmp");
    std::string m_games = m_scratch.File("CalvornWebGame");
    std::string m_install = m_games + "\\brisk-kesto";
    ShellShortcutGuard m_links;
    UninstallEntryGuard m_entry;
};

TEST_F(Uninstall, CancelChangesNothing)
{
    BoxWatcher watcher("CANCEL");
    RunStageA(Uninstaller(), m_temp + "\\");
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion}));
    EXPECT_EQ(watcher.Boxes()[0].icon, "none");
    ExpectNothingRemoved();
    EXPECT_EQ(ListTree(m_temp), "");
}

TEST_F(Uninstall, OkRemovesTheGameItsShortcutsAndItsEntry)
{
    // What another program put at the old fixed place is neither used nor
    // overwritten.
    const std::string planted = m_temp + "\\brisk-kestoUninstall.exe";
    ASSERT_TRUE(WriteWholeFile(planted, "planted"));
    ASSERT_TRUE(RecordInstalledRelease(5));
    BoxWatcher watcher;
    RunBothStages(watcher);
    EXPECT_EQ(InstalledRelease(), 0u);  // a later install may be of any release
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion, kDone}));
    EXPECT_FALSE(FolderExists(m_install));
    EXPECT_FALSE(FolderExists(m_games));
    EXPECT_FALSE(FolderExists(m_uninstallerFolder.Folder()));
    ExpectShortcutsGone();
    EXPECT_FALSE(FolderExists(m_links.Group()));
    EXPECT_FALSE(UninstallEntryExists());
    // The copy ran from a folder of its own in the temp folder, made by stage A.
    std::vector<std::string> folders = CopyFolders();
    ASSERT_EQ(folders.size(), 1u) << ListTree(m_temp);
    EXPECT_TRUE(ReadWholeFile(folders[0] + "\\brisk-kestoUninstall.exe") ==
                ReadWholeFile(RealExe()));
    EXPECT_EQ(ReadWholeFile(folders[0] + "\\brisk-kestoUninstallConfig"), m_install + "\r\n");
    EXPECT_EQ(ReadWholeFile(planted), "planted");
}

TEST_F(Uninstall, KeepsWhatOthersPutBesideTheGame)
{
    CreateDirectoryA((m_games + "\\OtherGame").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(m_links.Group() + "\\readme.txt", "not ours"));
    BoxWatcher watcher;
    RunBothStages(watcher);
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion, kDone}));
    EXPECT_EQ(ListTree(m_games), "OtherGame\\");
    ExpectShortcutsGone();
    EXPECT_EQ(ListTree(m_links.Group()), "readme.txt");
    EXPECT_FALSE(UninstallEntryExists());
}

// Files that cannot be deleted: no "done", the entry stays and so does the
// uninstaller it names (removed only after the install folder), so the
// removal can be run once more.
TEST_F(Uninstall, ReadOnlyFileIsReportedAndTheEntryStaysForAnotherRun)
{
    ASSERT_TRUE(WriteWholeFile(m_install + "\\data\\locked.pak", "locked"));
    SetFileAttributesA((m_install + "\\data\\locked.pak").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(RecordInstalledRelease(5));
    BoxWatcher watcher;
    RunBothStages(watcher);
    EXPECT_EQ(InstalledRelease(), 5u);  // the game is still there
    ForgetInstalledRelease();
    SetFileAttributesA((m_install + "\\data\\locked.pak").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion, kFilesRemain}));
    ASSERT_EQ(watcher.Boxes().size(), 2u);
    EXPECT_EQ(watcher.Boxes()[1].icon, "warning");
    EXPECT_EQ(ListTree(m_games), "brisk-kesto\\ brisk-kesto\\data\\ brisk-kesto\\data\\locked.pak");
    EXPECT_TRUE(ReadWholeFile(Uninstaller()) == ReadWholeFile(RealExe()));
    EXPECT_TRUE(UninstallEntryExists());
    ExpectShortcutsGone();
}

// A junction or symbolic link is never entered, whether it stands for the
// install folder or was made inside it after the install: what it leads to
// keeps every file. Windows then removes the link itself; Wine 8 cannot
// remove a linked folder that is not empty (bench/probes/link_probe.sh), so
// the link's own fate is not asked here.
TEST_F(Uninstall, ALinkedFolderIsNeverEntered)
{
    std::string elsewhere = m_scratch.File("elsewhere");
    ASSERT_TRUE(EnsureFolderExists(elsewhere + "\\keep\\"));
    ASSERT_TRUE(WriteWholeFile(elsewhere + "\\keep\\notes.txt", "mine"));
    {
        SCOPED_TRACE("made inside after the install");
        ASSERT_TRUE(MakeFolderLink(m_install + "\\data\\linked", elsewhere));
        BoxWatcher watcher;
        RunStageA(Uninstaller(), m_temp + "\\");
        ASSERT_TRUE(watcher.WaitForBoxes(2, 60000));
        ASSERT_TRUE(WaitUntilGone("brisk-kestoUninstall.exe"));
        EXPECT_EQ(ListTree(elsewhere), "keep\\ keep\\notes.txt");
        EXPECT_FALSE(FileExists(m_install + "\\Launcher.exe"));
        EXPECT_FALSE(FileExists(m_install + "\\data\\level.pak"));
    }
    {
        SCOPED_TRACE("in place of the install folder");
        CreateDirectoryA(m_scratch.File("linked").c_str(), nullptr);
        std::string linked = m_scratch.File("linked") + "\\brisk-kesto";
        ASSERT_TRUE(MakeFolderLink(linked, elsewhere));
        MainWindowProbe entry;
        entry.m_installDir = WideFromAnsi(linked + "\\");
        entry.WriteUninstallEntry();  // the machine's own entry names the link
        PrepareStageB(linked);
        BoxWatcher watcher;
        RunStageA(TempCopy(), m_temp + "\\", PreparedFolder().c_str());  // stage B: the temp copy
        ASSERT_TRUE(watcher.WaitForBoxes(1));
        EXPECT_EQ(ListTree(elsewhere), "keep\\ keep\\notes.txt");
    }
}

// The hand-over file lies in the user's temp folder; the tree stage B removes
// is the one the uninstall entry names. A hand-over file naming another
// install folder makes no stage B: the copy asks first, as stage A does.
TEST_F(Uninstall, HandOverNamingAnotherFolderThanTheEntryRemovesNothing)
{
    std::string decoy = m_scratch.File("decoy") + "\\brisk-kesto";
    ASSERT_TRUE(EnsureFolderExists(decoy + "\\game\\"));
    ASSERT_TRUE(WriteWholeFile(decoy + "\\notes.txt", "mine"));
    PrepareStageB(decoy);
    BoxWatcher watcher("CANCEL");
    RunStageA(TempCopy(), m_temp + "\\", PreparedFolder().c_str());
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion}));
    EXPECT_EQ(ListTree(m_scratch.File("decoy")),
              "brisk-kesto\\ brisk-kesto\\game\\ "
              "brisk-kesto\\notes.txt");
    DeleteFileA(HandOver().c_str());
    DeleteFileA(TempCopy().c_str());
    RemoveDirectoryA(PreparedFolder().c_str());
    ExpectNothingRemoved();
}

// Only a copy in a folder of its own directly in the temp folder is stage B:
// not one above the temp folder, not one in the temp folder itself (the
// fixed place any program could prepare), not one in a folder named otherwise.
TEST_F(Uninstall, CopyOutsideAFreshFolderAsksFirst)
{
    for (const std::string& folder : {m_scratch.Path(), m_temp, m_temp + "\\other"}) {
        CreateDirectoryA(folder.c_str(), nullptr);
        std::string copy = folder + "\\brisk-kestoUninstall.exe";
        std::string handOver = folder + "\\brisk-kestoUninstallConfig";
        ASSERT_TRUE(CopyFileA(RealExe().c_str(), copy.c_str(), FALSE));
        ASSERT_TRUE(WriteWholeFile(handOver, m_install + "\r\n"));
        BoxWatcher watcher("CANCEL");
        RunStageA(copy, m_temp + "\\", folder.c_str());
        EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion})) << folder;
        DeleteFileA(handOver.c_str());
        DeleteFileA(copy.c_str());
        ExpectNothingRemoved();
    }
}

TEST_F(Uninstall, RunningGameBlocksBothStages)
{
    for (const char* name : {"Launcher.exe", "DUNMERE.EXE"}) {
        std::string game = m_scratch.File(name);
        ASSERT_TRUE(CopyFileA((ExeFolder() + "\\idle_game.exe").c_str(), game.c_str(), FALSE))
            << name << ": copy error " << GetLastError();
        CHandle running = StartProgram(game, "", m_temp + "\\");
        ASSERT_TRUE(running.IsValid()) << name << ": CreateProcess error " << GetLastError();
        BoxWatcher watcher;
        RunStageA(Uninstaller(), m_temp + "\\");  // stage A
        PrepareStageB(m_install);
        RunStageA(TempCopy(), m_temp + "\\", PreparedFolder().c_str());  // what would be stage B
        TerminateProcess(running, 0);
        WaitForSingleObject(running, 10000);
        running.Close();
        DeleteFileA(HandOver().c_str());
        DeleteFileA(TempCopy().c_str());
        RemoveDirectoryA(PreparedFolder().c_str());
        EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kGameRuns, kGameRuns})) << name;
        ExpectNothingRemoved();
    }
}

// Stage A hands over the install folder the entry names, whichever copy of
// the program runs: without an entry, or with one whose folder the hand-over
// file could not carry (white space) or that names no install folder, the
// temp copy is made and nothing handed over.
TEST_F(Uninstall, WithoutAUsableEntryNothingIsHandedOver)
{
    struct Case {
        const char* what;
        std::function<void()> entry;
    };
    const std::string spaced = m_scratch.File("a b\\brisk-kesto");
    const Case cases[] = {
        {"no entry", [] { RemoveUninstallEntry(); }},
        {"a folder with a blank", [&] { WriteUninstallEntry(spaced + "\\"); }},
        {"no install folder", [&] { WriteEarlierUninstallEntry(m_scratch.File("Downloads")); }},
    };
    for (const Case& c : cases) {
        c.entry();
        BoxWatcher watcher;
        RunStageA(Uninstaller(), m_temp + "\\");
        EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion, kRetry})) << c.what;
        std::vector<std::string> made = CopyFolders();
        ASSERT_EQ(made.size(), 1u) << c.what << ": " << ListTree(m_temp);
        EXPECT_EQ(ListTree(made[0]), "brisk-kestoUninstall.exe") << c.what;  // no hand-over file
        DeleteFileA((made[0] + "\\brisk-kestoUninstall.exe").c_str());
        RemoveDirectoryA(made[0].c_str());
        WriteUninstallEntry(m_install + "\\");
        ExpectNothingRemoved();
    }
}

// An entry of the earlier layout (the uninstaller in the game folder, no
// InstallLocation) still uninstalls: the uninstaller that entry names
// removes the game, and nothing is left of it or of the new place.
TEST_F(Uninstall, AnEntryOfTheEarlierLayoutStillUninstalls)
{
    const std::string earlier = m_install + "\\game\\brisk-kestoUninstall.exe";
    ASSERT_TRUE(CopyFileA(RealExe().c_str(), earlier.c_str(), FALSE));
    RemoveTree(m_uninstallerFolder.Folder());
    WriteEarlierUninstallEntry(m_install);
    BoxWatcher watcher;
    RunStageA(earlier, m_temp + "\\");
    ASSERT_TRUE(watcher.WaitForBoxes(2, 60000));
    ASSERT_TRUE(WaitUntilGone("brisk-kestoUninstall.exe"));
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion, kDone}));
    EXPECT_FALSE(FolderExists(m_games));
    EXPECT_FALSE(FolderExists(m_uninstallerFolder.Folder()));
    ExpectShortcutsGone();
    EXPECT_FALSE(UninstallEntryExists());
}

// A removal cut short (a power cut) leaves the entry and the uninstaller it
// names, with any part of the rest: the entry's uninstaller run again
// finishes the removal, a missing install folder no reason to refuse.
TEST_F(Uninstall, ARemovalCutShortIsFinishedByTheEntrysUninstaller)
{
    struct Case {
        const char* what;
        std::function<void()> cut;
    };
    const Case cases[] = {
        {"the shortcuts gone", [&] { RemoveShortcuts(); }},
        {"the install folder in part",
         [&] {
             RemoveShortcuts();
             RemoveTree(m_install + "\\data");
         }},
        {"the install folder whole", [&] { RemoveTree(m_install); }},
        {"the games folder", [&] { RemoveTree(m_games); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.cut();
        BoxWatcher watcher;
        RunBothStages(watcher);
        EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion, kDone}));
        EXPECT_FALSE(FolderExists(m_games));
        EXPECT_FALSE(FolderExists(m_uninstallerFolder.Folder()));
        ExpectShortcutsGone();
        EXPECT_FALSE(UninstallEntryExists());
        SetUp();  // the next case starts from a whole install again
    }
}

// Stage B's folder is held and checked before the hand-over file is read: a
// copy folder whose list lets others change it makes no stage B.
TEST_F(Uninstall, ACopyFolderOthersMayChangeIsNoStageB)
{
    PrepareStageB(m_install);
    ASSERT_TRUE(LetEveryoneChange(PreparedFolder()));
    BoxWatcher watcher("CANCEL");
    RunStageA(TempCopy(), m_temp + "\\", PreparedFolder().c_str());
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion}));
    DeleteFileA(HandOver().c_str());
    DeleteFileA(TempCopy().c_str());
    RemoveDirectoryA(PreparedFolder().c_str());
    ExpectNothingRemoved();
}

TEST_F(Uninstall, TempCopyThatCannotBeWrittenIsReported)
{
    std::string missing = m_scratch.File("missing") + "\\";
    BoxWatcher watcher;
    RunStageA(Uninstaller(), missing);
    std::string copyError = "CopyFile Error!!! processFilePath=" + Uninstaller() +
                            ", tmpFilePath=" + missing +
                            "brisk-kestoUninstall.\\brisk-kestoUninstall.exe errorno=3";
    EXPECT_EQ(CaptionsAndTexts(watcher), (Boxes{kQuestion, {"ERROR!", copyError}, kRetry}));
    ASSERT_EQ(watcher.Boxes().size(), 3u);
    EXPECT_EQ(watcher.Boxes()[1].icon, "error");
    ExpectNothingRemoved();
}

}  // namespace
