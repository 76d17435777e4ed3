// The launcher's main window and the controller of the whole launch: it owns
// the download manager, the log writer and the task, runs the fetch and the
// install threads, and is also the object on which the install steps and the
// uninstaller run. The window thread runs every handler and the timer; the
// worker threads report back only through flags that the timer polls. Its
// members live in the VarnelDlg*.cpp files beside this header, one part each.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/PackageCheck.h"
#include "download/ChunkFlagTable.h"
#include "download/DownloadJob.h"
#include "download/DownloadTask.h"
#include "download/ObjectPool.h"
#include "platform/Handle.h"
#include "release/ReleaseStatement.h"
#include "ui/ImageDialog.h"
#include "ui/ProgressST.h"
#include "ui/TransparentBitmapButton.h"
#include "ui/TransparentStatic.h"
#include "web/HtmlCtrl.h"
#include "web/Html_Host_Handlers.h"

class DownloadManager;
class PackageChecker;
class PackageHasher;
class StreamedInstall;
struct PackageExpectation;

class CVarnelDlg : public CImageDialog, public CHtml_Host_Handlers {
public:
    // The main window's class (a dialog's) and title: how a second start of
    // the launcher finds the running one.
    static constexpr const wchar_t* kWindowClass = L"#32770";
    static constexpr const wchar_t* kWindowTitle = L"Quorrin登录器";

    // Template 102; loads the icon. The window is created only by DoModal.
    explicit CVarnelDlg(CWnd* parent = nullptr);
    // Waits for the worker threads, then deletes the manager, the log writer
    // and the task, in that order.
    ~CVarnelDlg() override;
    CVarnelDlg(const CVarnelDlg&) = delete;
    CVarnelDlg& operator=(const CVarnelDlg&) = delete;

    // How the run ended, for the log's last line ("" when nothing said so):
    // handed off, closed by the player in which phase, the uninstall's end.
    const std::string& RunEnd() const { return m_runEnd; }

    // Window side.
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;

    // Controller (window thread unless said otherwise).
    void OnTimer(UINT_PTR id) override;
    // Has the timer's handler run at once instead of a period later; from
    // any thread, once the window exists.
    void PromptTick();
    void StartFetchThread();
    void StartInstallThread();
    // Waits for both worker threads to end and closes their handles: no
    // worker may touch the controller after its destruction.
    void WaitForWorkerThreads();
    static DWORD WINAPI FetchThreadProc(LPVOID param);
    // The round's second fetch thread, when the package found in the start
    // folder was refused: removes it and downloads the package afresh.
    static DWORD WINAPI DownloadInsteadThreadProc(LPVOID param);
    // Fetch thread: true when the package found in the start folder was
    // handed to the timer for its check, or the download started.
    bool StartOrSkipDownload();
    // Fetch thread: the found package removed, then the download started.
    bool DownloadInstead();
    BOOL PackageFileExists() const;
    // Fetch thread: false when a partial file in the way is held open by
    // another program.
    bool CheckPartialFile();
    // Fetch thread: removes a leftover file. When another program holds it
    // open, says so in a box and answers false (the round then returns to
    // idle); anything else in the way is left to the step that needs the
    // name, which reports its own failure.
    bool ClearLeftover(const std::wstring& path);
    // Fetch thread: true when the manager started the download; else the
    // round's units are stopped (the cause was shown in a box).
    bool StartDownload();
    void LoadResumeFile();
    void SaveResumeFile();
    void UpdateActivityBar();

    // Manifest (fetch thread): 1 when a task was built, else 0.
    int FetchManifest();
    // Timer, when the download's last chunk is in: the output file renamed
    // through the handle the download held, then its check started with the
    // digests computed while it arrived. FALSE when the rename failed (its
    // box shown).
    BOOL FinalizePackage(CFileHandle output);
    // Timer: the package check, which runs off the window thread. Starts the
    // check of a package the fetch thread found in the start folder; once a
    // check has its verdict, goes on as it says: a package accepted is held
    // in m_checkedPackage and ready; a downloaded one refused is deleted
    // with its resume state and the round ends; a found one refused is
    // downloaded instead. True while a check runs (the tick ends there).
    bool FollowPackageCheck();
    // Timer: runs `checker` off the window thread, the status saying so.
    void StartPackageCheck(std::unique_ptr<PackageChecker> checker, bool downloaded);
    // What the manifest of this round (and its signed release) expects.
    PackageExpectation ExpectedPackage() const;
    // Timer, after the verdict on a downloaded package, given the file as
    // it was checked: TRUE when accepted.
    BOOL ConcludeDownloadedCheck(PackageCheck verdict, CFileHandle package);
    // Timer, after the verdict on a package found in the start folder.
    void ConcludeFoundCheck(PackageCheck verdict, CFileHandle package);
    // A refusal is logged with the check that failed and both its values.
    void LogPackageCheck(PackageCheck result, const PackageRefusal& refusal) const;
    // Starts the game's launcher in the install folder and ends the dialog;
    // the package is deleted only once the launcher has started.
    void HandOffToLauncher();
    // Starts installFolder + "Launcher.exe" by its full path, with the
    // install folder as working folder; false (and logged) when that file is
    // missing or does not start.
    static bool StartGameLauncher(const std::wstring& installFolder,
                                  const std::wstring& parameters);

    // Install location (install thread).
    std::wstring PickInstallDrive();
    std::wstring BuildInstallFolder();
    std::wstring PrepareInstallFolder();

    // Package extraction (install thread): unpacks the package into
    // m_installDir (unless the streamed install unpacked it whole already),
    // stops the units and deletes the resume file.
    bool FinishPackageInstall();
    // Install thread, while the package downloads: unpacks it as its chunks
    // come (straight into the install folder when each chunk is checked
    // against the signed statement, else only into a new, empty install
    // folder), then waits for the whole-package check. False when the
    // package was refused or the install stopped (a new folder is removed
    // again): the round's end has said why.
    bool AwaitStreamedPackage(bool folderMade);
    // Fetch thread, before the download starts: the streamed install of
    // this package (null for an empty one).
    std::unique_ptr<StreamedInstall> MakeStreamedInstall();
    // Window thread: ends the streamed install of a round that ends without
    // an accepted package, and waits for its thread.
    void EndStreamedInstall();

    // Installation steps. InstallThreadProc is the install thread's body
    // (argument: the controller); it ends by publishing m_bInstallDone, or
    // m_bInstallFailed when the folder or the extraction failed.
    static DWORD WINAPI InstallThreadProc(LPVOID param);
    // Install thread, after a whole extraction: the uninstaller copy, the
    // shortcuts and last the uninstall entry. False when one could not be
    // placed (what was placed is taken back); a close places nothing more
    // and takes back what was placed, without a failure.
    bool PlaceInstallPointers();
    void TakeBackInstallPointers();
    // The uninstaller in its own folder and the shortcut to it in the game
    // folder (none without a game folder); false when either failed.
    bool PlaceUninstaller();
    // The program copied to UninstallerPath(), its two folders made (or
    // reused) only administrators can change, checked and held meanwhile.
    bool PlaceProtectedUninstaller();
    // Each false when its shortcut could not be saved; a shell folder that
    // cannot be resolved skips it (true).
    bool AddStartMenuLoginShortcut(const std::wstring& targetName);
    bool AddStartMenuUninstallShortcut(const std::wstring& targetName);
    bool AddDesktopLoginShortcut(const std::wstring& targetName);
    // Install thread, after the shortcuts; false when it could not be written.
    bool WriteUninstallEntry();
    // Install thread, before the entry: the signed release now installed,
    // below which no statement is taken any more.
    void RecordRelease();

    // Uninstaller (the "uninstall" run mode; the window is never created).
    void RunUninstall();
    // Stage B, when this run is the temp copy in a held, checked folder of
    // its own with a hand-over file naming the registered install folder:
    // sets m_installDir (no final "\") and holds the folder until the end.
    bool ResumeFromTempCopy();
    bool RelaunchFromTemp();
    // Stage B, in the order a cut-short run can always be finished in:
    // the shortcuts, the install tree, the uninstaller's folder, the entry.
    void RemoveTheGame();
    // Stage B: true when the install folder is gone (or was gone already).
    bool RemoveInstallFolder();
    // Stage B, after the install folder: the uninstaller's folder and its
    // games folder when that is left empty; true when the uninstaller is gone.
    bool RemoveUninstallerFolder();

protected:
    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnSysCommand(UINT id, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    void LayoutControls();
    void RepositionControls();
    void PaintMinimized();
    void OnStartClicked();
    // Window thread, once, after the install thread reported failure.
    void ReportFailedInstall();
    void OnCloseClicked();
    // Window thread: what the launch is doing, in words for the log.
    const char* LaunchPhase() const;

    // The package file in the current directory (empty without a task).
    std::wstring PackagePath() const;
    // No resume state survives (the table is cleared, the resume table and
    // its identity are deleted), so the download starts afresh.
    void ForgetDownload();
    // Lower bar and its label; false when no size is known yet, or the
    // download was given up (the tick ends).
    bool UpdateDownloadBar();
    // No server delivers the package: ends the round, tells the user.
    void GiveUpDownload();
    // Window thread: stops the units, ends the manager's round and shows the
    // idle status with Start enabled; Start begins a new round.
    void EndDownloadRound();
    // Fetch thread, when a round could not start (and the window is still
    // open): the idle status and Start enabled, so the player can start a
    // new round. Returns the thread's result.
    DWORD ReturnToIdleUnless(bool started);
    void SetPercentLabel(CTransparentStatic& label, int percent);
    void SetLabelText(CTransparentStatic& label, const wchar_t* text);
    void InvalidateUnder(CWnd& control);
    void StartWorker(LPTHREAD_START_ROUTINE body, CHandle& handle, DWORD& id);

    HICON m_hIcon;
    std::unique_ptr<DownloadManager> m_pDownloadManager;  // created in OnInitDialog
    // Written by the fetch thread before the download starts; the
    // install thread reads it after m_bPackageReady.
    std::unique_ptr<DownloadTask> m_pTask;
    ChunkFlagTable m_chunkFlags;  // window thread and fetch thread, never at once
    // Written by LoadResumeFile (window thread) and CheckPartialFile (fetch
    // thread, before the download starts); read by the timer.
    std::atomic<BOOL> m_bResumeFound;
    uint32_t m_totalBytes;       // window thread only
    uint32_t m_doneBytes;        // window thread only
    // Flags with one writer each, polled by the timer: stored with release
    // after the data they announce, loaded with acquire.
    std::atomic<BOOL> m_bPackageReady;   // fetch thread (package present) or timer
    std::atomic<BOOL> m_bInstallDone;    // install thread, its last write on success
    std::atomic<BOOL> m_bInstallFailed;  // install thread, its last write on failure
    // Install thread, before m_bInstallFailed: the failure has shown its own
    // box (a folder that could not be made), so the timer shows none.
    std::atomic<BOOL> m_bInstallFailureReported;
    // Fetch thread before the download starts, window thread after it ended.
    ObjectPool<DownloadJob> m_runPool;
    // The digests of the download under way, computed as its chunks land:
    // made by the fetch thread before the download starts, handed to the
    // package check or ended by the window thread when it is given up.
    std::unique_ptr<PackageHasher> m_pHasher;
    // The install that unpacks the package while it downloads: made by the
    // fetch thread before the download starts (m_bStreaming set once it
    // started), ended by the window thread when its round ends, after the
    // units and the install thread.
    std::unique_ptr<StreamedInstall> m_pStreamed;
    std::atomic<BOOL> m_bStreaming{FALSE};
    // Install thread: the streamed install wrote every entry.
    bool m_bStreamedUnpacked = false;
    // The package check under way (null when none) and whether its package
    // was downloaded or found in the start folder: window thread only.
    std::unique_ptr<PackageChecker> m_pChecker;
    bool m_bCheckingDownload = false;
    // A package found in the start folder, to be checked: set by the fetch
    // thread, taken (cleared) by the timer, which then starts its check.
    std::atomic<BOOL> m_bPackageFound;
    CProgressST m_activityBar;
    CProgressST m_downloadBar;
    CTransparentBitmapButton m_btnClose;
    CTransparentBitmapButton m_btnMinimize;
    CTransparentBitmapButton m_btnStart;
    CTransparentBitmapButton m_btn1034;
    CTransparentStatic m_lblDownloadPercent;
    CTransparentStatic m_lblActivityPercent;
    CTransparentStatic m_lblStatus;
    CHandle m_hFetchThread;
    DWORD m_fetchThreadId;
    CHandle m_hInstallThread;
    DWORD m_installThreadId;
    CHtmlCtrl m_webPage;
    std::string m_expectedMd5;  // manifest field 3, fetch thread
    // The verified release statement of a signed release (null when the
    // build has no keys); written with m_pTask, read after it.
    std::unique_ptr<ReleaseStatement> m_pReleaseStatement;
    // The package as it was checked, held open (others may only read it)
    // until its extraction ended: taken from the check by the timer before
    // m_bPackageReady, closed by the install thread.
    CFileHandle m_checkedPackage;
    // Install folder, ending with "\" (set by the install thread before
    // m_bInstallDone); the uninstaller sets it without the final "\".
    std::wstring m_installDir;
    unsigned long long m_unpackedBytes = 0;  // by the install thread's extraction, for the entry
    std::string m_runEnd;  // window thread (the uninstaller: the main thread)
    // Stage B's own folder, held from its check to the run's end (main thread).
    CFileHandle m_heldCopyFolder;
};
