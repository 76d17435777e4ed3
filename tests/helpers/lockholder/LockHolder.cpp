// Holds a named mutex, or a file open with no sharing, without showing any
// window, as another user's launcher, a squatting program or a scanner would:
//   lock_holder.exe NAME SECONDS               the mutex NAME
//   lock_holder.exe --file PATH SECONDS        the file PATH (which must exist)
//   lock_holder.exe --wait-file PATH SECONDS   the file PATH as soon as it
//       exists and nobody else has it open, as a scanner opens a file the
//       moment it is written
// Prints "held" once the mutex or file is its own, then ends after SECONDS
// (at most an hour).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned long kLongestSeconds = 3600;
constexpr DWORD kWaitPollMs = 5;

// Null when the mutex exists already or cannot be made.
HANDLE HoldMutex(const char* name)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

HANDLE HoldFile(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Polls until the file can be held (for at most an hour).
HANDLE HoldFileOnceFree(const char* path)
{
    for (DWORD waited = 0; waited < kLongestSeconds * 1000; waited += kWaitPollMs) {
        if (HANDLE file = HoldFile(path)) return file;
        Sleep(kWaitPollMs);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    bool file = argc == 4 && std::strcmp(argv[1], "--file") == 0;
    bool waitFile = argc == 4 && std::strcmp(argv[1], "--wait-file") == 0;
    if (argc != 3 && !file && !waitFile) {
        std::fprintf(stderr, "usage: lock_holder.exe NAME SECONDS | --file PATH SECONDS | "
                             "--wait-file PATH SECONDS\n");
        return 2;
    }
    HANDLE held = waitFile ? HoldFileOnceFree(argv[2]) : file ? HoldFile(argv[2]) : HoldMutex(argv[1]);
    if (!held) {
        std::fprintf(stderr, "cannot hold it (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    unsigned long seconds = std::strtoul(argv[argc - 1], nullptr, 10);
    Sleep((seconds < kLongestSeconds ? seconds : kLongestSeconds) * 1000);
    CloseHandle(held);
    return 0;
}
