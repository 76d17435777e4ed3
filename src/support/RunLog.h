// The run's log file, for support: every run (a launch, either uninstall
// stage) writes its log lines to a file of its own as well as to standard
// output, in %LOCALAPPDATA%\brisk-kesto\logs\, named by its start time and
// process id; only the newest files are kept. A folder that cannot be made
// or a full disk never stops the run: it logs to standard output only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class LogWriter;

// How many log files (and, apart, crash dumps) the folder keeps.
constexpr size_t kRunFilesKept = 10;

// "%LOCALAPPDATA%\brisk-kesto\logs\", made when missing; empty when it
// cannot be had.
std::wstring RunLogFolder();
// A run's file name without extension: its start time and process id,
// "20261216-095512-4242"; names sort as the runs started.
std::wstring RunFileStem(const SYSTEMTIME& start, DWORD processId);
// Deletes all but the `keep` newest files matching `pattern` ("*.log") in
// `folder` (ends with "\"), newest by name.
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
    const std::wstring& Folder() const { return m_folder; }
    const std::wstring& Stem() const { return m_stem; }

private:
    std::wstring m_folder;
    std::wstring m_stem;
    std::unique_ptr<LogWriter> m_writer;
};
