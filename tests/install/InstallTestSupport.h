// What the install tests share: the controller with its members in reach, a
// log captured into a file, and the current directory moved for one test.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "LogWriter.h"
#include "VarnelDlg.h"

class TestDlg : public CVarnelDlg {
public:
    using CVarnelDlg::m_bInstallDone;
    using CVarnelDlg::m_installDir;
    using CVarnelDlg::m_pDownloadManager;
    using CVarnelDlg::m_pTask;
    using CVarnelDlg::m_resumeFile;
};

// The current log writer for one test, writing into a file only.
class CapturedLog {
public:
    explicit CapturedLog(const std::string& file);
    // The texts after the time stamp, e.g. "[NORMAL]:...", one per line.
    std::vector<std::string> Lines() const;
    std::string Text() const;

private:
    std::string m_file;
    std::unique_ptr<LogWriter> m_writer;
};

// Makes `folder` the current directory until the object goes.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& folder);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    char m_before[MAX_PATH];
};

// Files and folders below `folder`, relative, folders with a final "\",
// sorted; "" for an empty folder.
std::string ListTree(const std::string& folder);
