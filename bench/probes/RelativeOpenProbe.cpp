// What Wine's ntdll does with opens relative to a held folder's handle
// (OBJECT_ATTRIBUTES.RootDirectory), for each name given below FOLDER: the
// status of an open as itself (FILE_OPEN_REPARSE_POINT) and of FILE_OPEN_IF
// as a folder, the attributes of that handle and by name relative to FOLDER;
// then FOLDER's listing through its handle (NtQueryDirectoryFile and
// GetFileInformationByHandleEx), and, after --swap CHILD, a file created
// through CHILD's handle once `swap.sh` (run by the shell script between the
// two) has renamed CHILD away and put a link in its place; after --delete
// NAME..., each name deleted through a handle opened relative to FOLDER.
//   relative_open_probe.exe FOLDER NAME... [--swap CHILD] [--delete NAME...]
#include <windows.h>

#include <winternl.h>

#include <cstdio>
#include <string>

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID,
                                               PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING,
                                               BOOLEAN);
extern "C" NTSTATUS NTAPI NtQueryAttributesFile(POBJECT_ATTRIBUTES, PFILE_BASIC_INFORMATION);

namespace {

std::wstring Wide(const char* text)
{
    wchar_t buffer[1024] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, 1024);
    return buffer;
}

struct Relative {
    UNICODE_STRING name;
    OBJECT_ATTRIBUTES attributes;
    Relative(HANDLE root, std::wstring& text)
    {
        name.Buffer = &text[0];
        name.Length = name.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, root, nullptr);
    }
};

NTSTATUS Open(HANDLE root, std::wstring name, ACCESS_MASK access, ULONG disposition,
              ULONG options, HANDLE& file, ULONG_PTR* information = nullptr)
{
    Relative relative(root, name);
    IO_STATUS_BLOCK io = {};
    NTSTATUS status = NtCreateFile(&file, access | SYNCHRONIZE, &relative.attributes, &io,
                                   nullptr, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition,
                                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
                                   nullptr, 0);
    if (information) *information = io.Information;
    return status;
}

void ProbeName(HANDLE folder, const char* narrow)
{
    std::wstring name = Wide(narrow);
    std::printf("%s\n", narrow);
    HANDLE file = nullptr;
    NTSTATUS status = Open(folder, name, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, file);
    std::printf("  open as itself: 0x%08lx", status);
    if (status == 0) {
        FILE_BASIC_INFORMATION basic = {};
        IO_STATUS_BLOCK io = {};
        NtQueryInformationFile(file, &io, &basic, sizeof basic, FileBasicInformation);
        std::printf(", handle attributes 0x%lx", basic.FileAttributes);
        CloseHandle(file);
    }
    Relative relative(folder, name);
    FILE_BASIC_INFORMATION byName = {};
    status = NtQueryAttributesFile(&relative.attributes, &byName);
    std::printf("\n  by name: 0x%08lx, attributes 0x%lx\n", status, byName.FileAttributes);
    ULONG_PTR information = 0;
    status = Open(folder, name, FILE_LIST_DIRECTORY, FILE_OPEN_IF, FILE_DIRECTORY_FILE, file,
                  &information);
    std::printf("  open-if as folder: 0x%08lx (information %lu)\n", status,
                static_cast<unsigned long>(information));
    if (status == 0) CloseHandle(file);
    status = Open(folder, name, FILE_WRITE_DATA, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
    std::printf("  create as file: 0x%08lx\n", status);
    if (status == 0) CloseHandle(file);
}

void ListByNt(HANDLE folder)
{
    alignas(8) unsigned char buffer[8192];
    IO_STATUS_BLOCK io = {};
    NTSTATUS status = NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer,
                                           sizeof buffer, FileFullDirectoryInformation, FALSE,
                                           nullptr, TRUE);
    std::printf("NtQueryDirectoryFile full: 0x%08lx\n", status);
    while (status == 0) {
        for (ULONG at = 0;;) {
            auto* entry = reinterpret_cast<FILE_FULL_DIR_INFORMATION*>(buffer + at);
            std::printf("  %ls 0x%lx\n",
                        std::wstring(entry->FileName, entry->FileNameLength / 2).c_str(),
                        entry->FileAttributes);
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
        status = NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                      FileFullDirectoryInformation, FALSE, nullptr, FALSE);
    }
    std::printf("  ends with 0x%08lx\n", status);
}

void ListByKernel32(HANDLE folder, FILE_INFO_BY_HANDLE_CLASS restartClass, const char* what)
{
    alignas(8) unsigned char buffer[8192];
    BOOL listed = GetFileInformationByHandleEx(folder, restartClass, buffer, sizeof buffer);
    std::printf("GetFileInformationByHandleEx %s: %s (%lu)\n", what, listed ? "yes" : "no",
                listed ? 0 : GetLastError());
}

void Swap(HANDLE folder, const char* narrow)
{
    HANDLE child = nullptr;
    NTSTATUS status = Open(folder, Wide(narrow), FILE_LIST_DIRECTORY | FILE_ADD_FILE, FILE_OPEN,
                           FILE_DIRECTORY_FILE, child);
    std::printf("swap: held %s: 0x%08lx\n", narrow, status);
    if (status != 0) return;
    std::string moved = std::string(narrow) + "-moved";
    std::printf("swap: MoveFileEx of the held folder from Windows: %s\n",
                MoveFileExA(narrow, moved.c_str(), 0) ? "moved" : "refused");
    std::fflush(stdout);
    std::printf("swap: press Enter once it is swapped\n");
    std::fflush(stdout);
    std::getchar();
    HANDLE file = nullptr;
    status = Open(child, L"written.txt", FILE_WRITE_DATA, FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                  file);
    std::printf("swap: written.txt created through the held handle: 0x%08lx\n", status);
    if (status == 0) CloseHandle(file);
    CloseHandle(child);
}

void Delete(HANDLE folder, const char* narrow)
{
    HANDLE file = nullptr;
    NTSTATUS status = Open(folder, Wide(narrow), DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, file);
    if (status != 0) {
        std::printf("delete %s: open 0x%08lx\n", narrow, status);
        return;
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    BOOL set = SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                          sizeof disposition);
    std::printf("delete %s: %s (%lu)\n", narrow, set ? "marked" : "refused", set ? 0 : GetLastError());
    CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: relative_open_probe.exe FOLDER NAME... [--swap CHILD] [--delete NAME...]\n");
        return 2;
    }
    HANDLE folder = CreateFileA(argv[1], FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return 1;
    SetCurrentDirectoryA(argv[1]);
    int i = 2;
    for (; i < argc && argv[i][0] != '-'; ++i) ProbeName(folder, argv[i]);
    ListByNt(folder);
    ListByKernel32(folder, FileFullDirectoryRestartInfo, "FileFullDirectoryRestartInfo");
    ListByKernel32(folder, FileIdBothDirectoryRestartInfo, "FileIdBothDirectoryRestartInfo");
    for (; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--swap" && i + 1 < argc) Swap(folder, argv[++i]);
        if (option == "--delete")
            while (i + 1 < argc) Delete(folder, argv[++i]);
    }
    CloseHandle(folder);
    return 0;
}
