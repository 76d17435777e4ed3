// The launcher's main window and the controller of the whole launch: it owns
// the download manager, the log writer and the task, runs the fetch and the
// install threads, and is also the object on which the install steps and the
// uninstaller run. This declaration holds the members that need no window
// layer; the window bases and the control members join it later.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>

#include "ChunkFlagTable.h"
#include "DownloadTask.h"

class DownloadManager;
class LogWriter;

class CVarnelDlg {
public:
    CVarnelDlg();
    virtual ~CVarnelDlg();
    CVarnelDlg(const CVarnelDlg&) = delete;
    CVarnelDlg& operator=(const CVarnelDlg&) = delete;

    // Install location (install thread).
    std::string PickInstallDrive();
    std::string BuildInstallFolder();
    std::string PrepareInstallFolder();
    static bool EnsureFolderExists(std::string path);

    // Package extraction (install thread): unpacks the package into
    // m_installDir, stops the units and deletes the resume file.
    bool FinishPackageInstall();

    // Installation steps. InstallThreadProc is the install thread's body
    // (argument: the controller); it ends by publishing m_bInstallDone.
    static DWORD WINAPI InstallThreadProc(LPVOID param);
    static std::string UninstallEntryName();
    void PlaceUninstaller();
    void AddStartMenuLoginShortcut(const std::string& targetName);
    void AddStartMenuUninstallShortcut(const std::string& targetName);
    void AddDesktopLoginShortcut(const std::string& targetName);
    // Window thread, on each timer tick once m_bInstallDone is set.
    void WriteUninstallEntry();

    // Uninstaller (the "uninstall" run mode; the window is never created).
    void RunUninstall();
    static bool IsGameRunning();
    bool ResumeFromTempCopy();
    bool RelaunchFromTemp();
    bool RemoveInstallFolder();
    static bool DeleteFolderTree(const std::string& folder);
    static bool IsFolderEmpty(const std::string& folder);
    static void RemoveDesktopLoginShortcut();
    static void RemoveStartMenuLoginShortcut();
    static void RemoveStartMenuUninstallShortcut();
    static void RemoveUninstallEntry();

protected:
    DownloadManager* m_pDownloadManager;  // owned; created in OnInitDialog
    LogWriter* m_pLogWriter;              // owned; created in OnInitDialog
    // Owned. Written by the fetch thread before the download starts; the
    // install thread reads it after m_bPackageReady.
    DownloadTask* m_pTask;
    ChunkFlagTable m_chunkFlags;          // window thread and fetch thread, never at once
    BOOL m_bResumeFound;
    std::ofstream m_resumeFile;           // "DownloadFileflg.cfg", opened per rewrite
    uint32_t m_totalBytes;                // window thread only
    uint32_t m_doneBytes;                 // window thread only
    // Flags with one writer each, polled by the timer: stored with release
    // after the data they announce, loaded with acquire.
    std::atomic<BOOL> m_bPackageReady;    // fetch thread (package present) or timer
    std::atomic<BOOL> m_bInstallDone;     // install thread, its last write
    HANDLE m_hFetchThread;
    DWORD m_fetchThreadId;
    HANDLE m_hInstallThread;
    DWORD m_installThreadId;
    std::string m_expectedMd5;            // manifest field 3, fetch thread
    // Install folder, ending with "\" (set by the install thread before
    // m_bInstallDone); the uninstaller sets it without the final "\".
    std::string m_installDir;
};
