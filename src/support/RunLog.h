// The run's log file, for support: every run (a launch, either uninstall
// stage) writes its log lines to a file of its own as well as to standard
// output, in %LOCALAPPDATA%\brisk-kesto\logs\, named by its start time and
// process id; only the newest files are kept. A folder that cannot be made
// or a full disk never stops the run: it logs to standard output only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/Handle.h"

class LogWriter;

// How many log files (and, apart, crash dumps) the folder keeps.
constexpr size_t kRunFilesKept = 10;

// The user's %LOCALAPPDATA% ("" when the shell cannot say).
std::wstring LocalAppDataFolder();

// The run's log folder `localAppData`\brisk-kesto\logs\ and its two levels,
// each opened as itself, made when missing and held sharing no deletion for
// as long as this lives: while held neither level can be renamed, removed or
// replaced by a link. A level that is a junction or symbolic link is never
// entered: no folder then (`linkedLevel` names the level).
struct HeldRunLogFolder {
    std::wstring path;         // ends with "\"; empty when there is none
    std::wstring linkedLevel;  // the level found to be a link, if one was
    CFileHandle product;       // brisk-kesto
    CFileHandle logs;          // logs
};
HeldRunLogFolder HoldRunLogFolder(const std::wstring& localAppData);
// A run's file name without extension: its start time and process id,
// "20261216-095512-4242"; names sort as the runs started.
std::wstring RunFileStem(const SYSTEMTIME& start, DWORD processId);
// The run's log file at `path` in the held folder, made anew as itself
// (CreateOwnFile: whatever stood at the name, a link included, loses its
// name; nothing is written through it), shared for reading and writing.
CFileHandle MakeRunLogFile(const std::wstring& path);
// Deletes all but the `keep` newest files matching `pattern` ("*.log") in
// `folder` (ends with "\", a held folder), newest by name, each name removed
// as itself (RemoveOwnFile: a link loses its name, what it leads to stays).
void KeepNewestRunFiles(const std::wstring& folder, const wchar_t* pattern, size_t keep);

class RunLog {
public:
    // Becomes the process's log writer (file and standard output) and
    // writes the first lines: what support needs to know about this run.
    // `mode` names the run ("launch", "uninstall").
    explicit RunLog(const char* mode);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // The last line: how the run ended.
    void End(const std::wstring& how);
    // The folder and the stem of this run's files (empty without a folder).
    // The folder is held for the run's life (FolderHandle(), the "logs"
    // level): a file made in it by name through the door lands in it.
    const std::wstring& Folder() const { return m_folder.path; }
    HANDLE FolderHandle() const { return m_folder.logs; }
    const std::wstring& Stem() const { return m_stem; }

private:
    HeldRunLogFolder m_folder;
    std::wstring m_stem;
    std::unique_ptr<LogWriter> m_writer;
};
