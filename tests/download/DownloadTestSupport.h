// Helpers for the downloader's tests: a scratch current directory with a log
// file, waiting on conditions, and packages placed in the served folder.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "CurrentFolder.h"
#include "TestFiles.h"
#include "WaitUntil.h"
#include "download/DownloadManager.h"
#include "log/LogWriter.h"

// Makes a fresh scratch folder the current directory (restored on exit) and
// logs every level to a file in it.
class DownloadScene {
public:
    DownloadScene();
    ~DownloadScene();
    DownloadScene(const DownloadScene&) = delete;
    DownloadScene& operator=(const DownloadScene&) = delete;

    const ScratchDir& Dir() const { return m_dir; }
    std::string Log() const;
    // Number of log lines containing `text`.
    int LogCount(const std::string& text) const;

private:
    ScratchDir m_dir;
    CurrentFolderGuard m_folder;
    std::unique_ptr<LogWriter> m_log;
};

// Closes what the job holds of the output file (its mapping, its handle), as
// its owner would, so the file can be reopened.
void CloseJobFiles(DownloadJob& job);
// Calls CollectFinished every 20 ms until it returns a job (null on time-out),
// whose output file it closes.
DownloadJob* CollectUntilDone(DownloadManager& manager, ChunkFlagTable& flags,
                              DWORD timeoutMs = 60000);
// Writes `bytes` as `relativePath` ("a/b.zip", narrow ANSI) in the served
// folder, making folders as needed; returns the bytes.
std::string ServePackage(const std::string& relativePath, const std::string& bytes);
