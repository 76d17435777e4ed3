// Benchmark driver for the extraction (bench/extract.py):
//   extract_bench unpack <zip> <dest\>   ExtractArchive as the install runs it
//   extract_bench streamed <zip> <dest\> the walk of a package still arriving,
//                                        every chunk already in
//   extract_bench plain <list> <blob> <dest\>
//                                        the floor: the same files written by a
//                                        plain Win32 loop from memory
// <list> holds one "<name>\t<size>" line per file (names with "/"), <blob>
// their contents one after the other. Prints the timed seconds.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/TextConversion.h"
#include "install/PackageExtraction.h"
#include "install/ZipWalk.h"
#include "log/LogWriter.h"
#include "platform/Handle.h"

namespace {

double Seconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER frequency, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

struct PlainFile {
    std::string path;
    size_t offset;
    size_t size;
};

// Makes the folders of the path, asking only when the folder changes.
void MakeFolders(const std::string& path, std::string& lastFolder)
{
    std::string folder = path.substr(0, path.find_last_of('\\'));
    if (folder == lastFolder) return;
    for (size_t cut = folder.find('\\', 3); cut != std::string::npos;
         cut = folder.find('\\', cut + 1))
        CreateDirectoryA(folder.substr(0, cut).c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    lastFolder = folder;
}

int Plain(const char* listPath, const char* blobPath, const std::string& dest)
{
    std::ifstream blobFile(blobPath, std::ios::binary);
    std::string blob((std::istreambuf_iterator<char>(blobFile)), std::istreambuf_iterator<char>());
    std::ifstream list(listPath);
    std::vector<PlainFile> files;
    std::string name;
    size_t size = 0, offset = 0;
    while (std::getline(list, name, '\t') && list >> size && list.ignore()) {
        for (char& c : name)
            if (c == '/') c = '\\';
        files.push_back({dest + name, offset, size});
        offset += size;
    }
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    std::string lastFolder;
    for (const PlainFile& file : files) {
        MakeFolders(file.path, lastFolder);
        HANDLE out = CreateFileA(file.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (out == INVALID_HANDLE_VALUE ||
            !WriteFile(out, blob.data() + file.offset, static_cast<DWORD>(file.size), &written,
                       nullptr))
            return 1;
        CloseHandle(out);
    }
    std::printf("%zu files %.3f\n", files.size(), Seconds(start));
    return 0;
}

// The streamed install's gate once the whole package is in.
class EveryChunkIn : public ChunkGate {
public:
    EveryChunkIn() : ChunkGate(2 * 1024 * 1024) {}
    bool WaitFor(uint32_t) override { return true; }
};

bool Unpack(const std::string& mode, const std::wstring& zip, const std::wstring& dest)
{
    if (mode == "unpack") return ExtractArchive(zip, dest);
    CFileHandle file(CreateFileW(zip.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    EveryChunkIn gate;
    return ExtractOpenArchive(file, dest, nullptr, nullptr, &gate);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "plain" && argc == 5) return Plain(argv[2], argv[3], argv[4]);
    if ((mode != "unpack" && mode != "streamed") || argc != 4) {
        std::fprintf(stderr,
                     "usage: extract_bench unpack|streamed <zip> <dest\\> | "
                     "plain <list> <blob> <dest\\>\n");
        return 2;
    }
    LogWriter log(std::wstring(), LOG_NORMAL, true, false);  // the outcome's line, on stdout
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    bool unpacked = Unpack(mode, WideFromAnsi(argv[2]), WideFromAnsi(argv[3]));
    std::printf("unpacked %d %.3f\n", unpacked ? 1 : 0, Seconds(start));
    return unpacked ? 0 : 1;
}
