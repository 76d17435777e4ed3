// A download driven as the launcher's controller drives it, for the
// kill-and-resume test: loads the resume file (cleared when the partial file
// is missing), starts the two units, then every 200 ms collects finished
// chunks and rewrites the resume file until the job is back.
// Usage: download_resume_child <work folder> <base url> <remote folder> <file name> <size>
// Exit code: 0 done, 1 bad arguments, 2 start failed, 3 not done in time.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "encoding/TextConversion.h"
#include "download/ChunkFlagTable.h"
#include "download/DownloadManager.h"
#include "log/LogWriter.h"

namespace {

const char kResumeFile[] = "DownloadFileflg.cfg";
constexpr int kMaxTicks = 5 * 120;

int Download(DownloadManager& manager, DownloadJob& job, ChunkFlagTable& flags)
{
    if (!manager.Start(&job, flags)) return 2;
    for (int tick = 0; tick < kMaxTicks; ++tick) {
        Sleep(200);
        DownloadJob* done = manager.CollectFinished(flags);
        SaveChunkFlags(kResumeFile, flags);
        if (done) return 0;
    }
    return 3;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6 || !SetCurrentDirectoryA(argv[1])) return 1;
    LogWriter log(L"child.log", LOG_NORMAL, false, true);
    DownloadTask task{WideFromAnsi(argv[4]), WideFromAnsi(argv[3]),
                      static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)), ""};
    ChunkFlagTable flags;
    LoadChunkFlags(kResumeFile, flags);
    if (GetFileAttributesW((task.fileName + L".tmp").c_str()) == INVALID_FILE_ATTRIBUTES)
        flags = ChunkFlagTable();  // a table is trusted only with its partial file
    DownloadManager manager;
    manager.SetBaseUrl(argv[2]);
    manager.PrepareUnits();
    DownloadJob job{&task, nullptr, 0};
    int result = Download(manager, job, flags);
    manager.StopUnits();
    return result;
}
