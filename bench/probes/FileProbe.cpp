// Probe: what the download's file work costs in this process, one operation
// at a time: a 2 MiB chunk copied into a view of the output file's mapping
// (map, copy, unmap, as the units do), the same chunk written with a
// positioned WriteFile instead, and the 1024-byte resume file rewrite of
// every timer tick; and the view copies on two threads at once, as the two
// units may do them; and views placed by us on a 2 MiB boundary or 64 KiB
// past one, which shows where the copy's cost comes from. file_probe.c does
// the same with Linux calls, so the two side by side show what the Windows
// layer adds.
// Usage: file_probe <folder> [chunks]. Prints one line per operation.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ProbeTiming.h"

namespace {

constexpr DWORD kChunk = 2u << 20;

HANDLE PresizedFile(const std::string& path, DWORD size)
{
    DeleteFileA(path.c_str());
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::exit(2);
    SetFilePointer(file, static_cast<LONG>(size), nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    return file;
}

// A mapping over a new pre-sized file; the mapping keeps the file open.
HANDLE PresizedMapping(const std::string& path, DWORD size)
{
    HANDLE file = PresizedFile(path, size);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    CloseHandle(file);
    return mapping;
}

// Every other chunk, as one of the two units copies them: map, copy, unmap.
struct ViewCopier {
    HANDLE mapping;
    const std::vector<char>* buffer;
    DWORD first, chunks;
    std::vector<double> ms;
};

DWORD WINAPI CopyEveryOtherChunk(LPVOID argument)
{
    ViewCopier& copier = *static_cast<ViewCopier*>(argument);
    for (DWORD i = copier.first; i < copier.chunks; i += 2) {
        double t0 = ProbeNow();
        void* view = MapViewOfFile(copier.mapping, FILE_MAP_WRITE, 0, i * kChunk, kChunk);
        std::memcpy(view, copier.buffer->data(), kChunk);
        UnmapViewOfFile(view);
        copier.ms.push_back(ProbeNow() - t0);
    }
    return 0;
}

// Two threads copying into views of one mapping at the same time, as the
// two units may.
std::vector<double> CopyOnTwoThreads(const std::vector<char>& buffer, DWORD chunks)
{
    HANDLE mapping = PresizedMapping("probe-two.tmp", chunks * kChunk);
    ViewCopier copiers[2] = {{mapping, &buffer, 0, chunks, {}}, {mapping, &buffer, 1, chunks, {}}};
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = CreateThread(nullptr, 0, CopyEveryOtherChunk, &copiers[i], 0, nullptr);
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) CloseHandle(thread);
    CloseHandle(mapping);
    DeleteFileA("probe-two.tmp");
    copiers[0].ms.insert(copiers[0].ms.end(), copiers[1].ms.begin(), copiers[1].ms.end());
    return copiers[0].ms;
}

// A free address `past` bytes beyond a 2 MiB boundary: reserved to find it,
// released to map there.
void* PlaceNearBoundary(DWORD past)
{
    char* reserved =
        static_cast<char*>(VirtualAlloc(nullptr, 2 * kChunk, MEM_RESERVE, PAGE_NOACCESS));
    if (!reserved) std::exit(3);
    VirtualFree(reserved, 0, MEM_RELEASE);
    uintptr_t boundary =
        (reinterpret_cast<uintptr_t>(reserved) + kChunk - 1) & ~uintptr_t(kChunk - 1);
    return reinterpret_cast<void*>(boundary + past);
}

// Map, copy and unmap every chunk with the view at a place of our choosing.
std::vector<double> CopyIntoPlacedViews(const std::vector<char>& buffer, DWORD chunks, DWORD past)
{
    HANDLE mapping = PresizedMapping("probe-placed.tmp", chunks * kChunk);
    std::vector<double> ms;
    for (DWORD i = 0; i < chunks; ++i) {
        void* place = PlaceNearBoundary(past);
        double t0 = ProbeNow();
        void* view = MapViewOfFileEx(mapping, FILE_MAP_WRITE, 0, i * kChunk, kChunk, place);
        if (!view) continue;  // the place was taken meanwhile: no figure
        std::memcpy(view, buffer.data(), kChunk);
        UnmapViewOfFile(view);
        ms.push_back(ProbeNow() - t0);
    }
    CloseHandle(mapping);
    DeleteFileA("probe-placed.tmp");
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !SetCurrentDirectoryA(argv[1])) return 1;
    DWORD chunks = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
    std::vector<char> buffer(kChunk, 'x');
    std::vector<double> map, copy, unmap, whole, write, resume, pastBoundary;

    HANDLE mapping = PresizedMapping("probe-view.tmp", chunks * kChunk);
    for (DWORD i = 0; i < chunks; ++i) {
        double t0 = ProbeNow();
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, i * kChunk, kChunk);
        double t1 = ProbeNow();
        pastBoundary.push_back(double(reinterpret_cast<uintptr_t>(view) % kChunk) / 1024);
        std::memcpy(view, buffer.data(), kChunk);
        double t2 = ProbeNow();
        UnmapViewOfFile(view);
        double t3 = ProbeNow();
        map.push_back(t1 - t0);
        copy.push_back(t2 - t1);
        unmap.push_back(t3 - t2);
        whole.push_back(t3 - t0);
    }
    CloseHandle(mapping);
    DeleteFileA("probe-view.tmp");

    HANDLE file = PresizedFile("probe-write.tmp", chunks * kChunk);
    for (DWORD i = 0; i < chunks; ++i) {
        OVERLAPPED at = {};
        at.Offset = i * kChunk;
        DWORD written = 0;
        double t0 = ProbeNow();
        WriteFile(file, buffer.data(), kChunk, &written, &at);
        write.push_back(ProbeNow() - t0);
    }
    CloseHandle(file);
    DeleteFileA("probe-write.tmp");

    for (int i = 0; i < 100; ++i) {
        double t0 = ProbeNow();
        std::ofstream resume_file("probe-resume.cfg", std::ios::binary | std::ios::trunc);
        resume_file.write(buffer.data(), 1024);
        resume_file.close();
        resume.push_back(ProbeNow() - t0);
    }
    DeleteFileA("probe-resume.cfg");

    ReportTimes("view: MapViewOfFile", map, 42);
    ReportTimes("view: copy 2 MiB", copy, 42);
    ReportTimes("view: UnmapViewOfFile", unmap, 42);
    ReportTimes("view: map + copy + unmap", whole, 42);
    ReportTimes("view: the same on two threads at once", CopyOnTwoThreads(buffer, chunks), 42);
    std::sort(pastBoundary.begin(), pastBoundary.end());
    std::printf("  (the system placed those views %.0f KiB past a 2 MiB boundary, median)\n",
                pastBoundary[pastBoundary.size() / 2]);
    ReportTimes("view placed on a 2 MiB boundary", CopyIntoPlacedViews(buffer, chunks, 0), 42);
    ReportTimes("view placed 64 KiB past a 2 MiB boundary",
                CopyIntoPlacedViews(buffer, chunks, 64 << 10), 42);
    ReportTimes("positioned WriteFile 2 MiB", write, 42);
    ReportTimes("resume file rewrite 1024 bytes", resume, 42);
    return 0;
}
