// Holds a named mutex without showing any window, as another user's launcher
// or a squatting program would: lock_holder.exe NAME SECONDS. Prints "held"
// once the mutex is its own, then ends after SECONDS (at most an hour).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned long kLongestSeconds = 3600;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lock_holder.exe NAME SECONDS\n");
        return 2;
    }
    HANDLE mutex = CreateMutexA(nullptr, TRUE, argv[1]);
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "the mutex exists already or cannot be made\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    unsigned long seconds = std::strtoul(argv[2], nullptr, 10);
    Sleep((seconds < kLongestSeconds ? seconds : kLongestSeconds) * 1000);
    CloseHandle(mutex);
    return 0;
}
