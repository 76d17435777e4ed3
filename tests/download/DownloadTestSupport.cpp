/*
 * Gives download tests their surroundings: a scratch folder with a log that can be read back, a
 * wait for finished jobs, and packages put where the test server finds them. A test builds the
 * scene first, serves a package, runs the manager and then reads files or log. Output files have
 * to be let go before a test can reopen them freely, so collecting a job also closes its handles.
 */
#include "DownloadTestSupport.h"

#include "TestServer.h"
#include "platform/Handle.h"

DownloadScene::DownloadScene() : m_dir("dl"), m_folder(m_dir.Path())
{
    m_log = std::make_unique<LogWriter>(m_dir.File("test.log"), LOG_NORMAL, false, true);
}

DownloadScene::~DownloadScene() { m_log.reset(); }

std::string DownloadScene::Log() const
{
    std::string log;
    for (char c : ReadLogFile(m_dir.File("test.log")))
        if (c != '\r') log += c;  // lines end in "\r\n" on Windows
    return log;
}

int DownloadScene::LogCount(const std::string& text) const
{
    std::string log = Log();
    int count = 0;
    // The search resumes one character after a hit, so overlapping matches count: "aa" is found
    // twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

void CloseJobFiles(DownloadJob& job)
{
    // The exchange leaves empty handles in the job, so closing it a second time finds nothing of
    // the old ones.
    CHandle(std::exchange(job.mapping, nullptr)).Close();
    CFileHandle(std::exchange(job.file, INVALID_HANDLE_VALUE)).Close();
}

DownloadJob* CollectUntilDone(DownloadManager& manager, ChunkFlagTable& flags, DWORD timeoutMs)
{
    DownloadJob* job = nullptr;
    WaitUntil([&] { return (job = manager.CollectFinished(flags)) != nullptr; }, timeoutMs);
    if (job) CloseJobFiles(*job);
    return job;
}

std::string ServePackage(const std::string& relativePath, const std::string& bytes)
{
    std::string path = test_server::Folder();
    size_t start = 0;
    // Makes one folder per slash, outermost first: "a/b/c.zip" makes a, then a\b. A folder that
    // already exists just fails to be created, which is ignored.
    for (size_t slash = relativePath.find('/'); slash != std::string::npos;
         slash = relativePath.find('/', start)) {
        path += "\\" + relativePath.substr(start, slash - start);
        CreateDirectoryA(path.c_str(), nullptr);
        start = slash + 1;
    }
    WriteWholeFile(path + "\\" + relativePath.substr(start), bytes);
    return bytes;
}
