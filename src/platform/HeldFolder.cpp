#include "platform/HeldFolder.h"

#include <winternl.h>

#include <memory>
#include <utility>

#include "platform/Paths.h"

// Not in mingw-w64's winternl.h; exported by ntdll on Windows and Wine.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID,
                                               PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING,
                                               BOOLEAN);

namespace {

constexpr NTSTATUS kStatusSuccess = 0;
constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kStatusNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kStatusPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kStatusNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kStatusNameCollision = static_cast<NTSTATUS>(0xC0000035);

constexpr DWORD kShareNoDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = kShareNoDeletion | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kListingBytes = 64 * 1024;

std::function<void(const std::wstring&)>& FolderHeldSeam()
{
    static std::function<void(const std::wstring&)> seam;
    return seam;
}

// `name` opened relative to the folder `root`, as itself (a link at it is
// the link), synchronously. An empty name opens `root` again. The status's
// Win32 error is left in GetLastError.
NTSTATUS OpenRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, CFileHandle& opened)
{
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK io = {};
    HANDLE file = nullptr;
    NTSTATUS status = NtCreateFile(&file, access | SYNCHRONIZE, &object, &io, nullptr,
                                   FILE_ATTRIBUTE_NORMAL, share, disposition,
                                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
                                   nullptr, 0);
    opened.Attach(status == kStatusSuccess ? file : INVALID_HANDLE_VALUE);
    SetLastError(RtlNtStatusToDosError(status));
    return status;
}

// By the basic information alone: Wine reads the rest by the name the
// handle was opened by, which a rename above it has made stale.
DWORD HandleAttributes(HANDLE file)
{
    FILE_BASIC_INFORMATION basic = {};
    IO_STATUS_BLOCK io = {};
    return NtQueryInformationFile(file, &io, &basic, sizeof basic, FileBasicInformation) ==
                   kStatusSuccess
               ? basic.FileAttributes
               : INVALID_FILE_ATTRIBUTES;
}

bool SetDeleteOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

// One call of NtQueryDirectoryFile into `buffer`; `mask` (or every name).
NTSTATUS QueryListing(HANDLE folder, void* buffer, const std::wstring* mask, bool restart,
                      bool single)
{
    UNICODE_STRING text;
    if (mask) {
        text.Buffer = const_cast<PWSTR>(mask->c_str());
        text.Length = text.MaximumLength = static_cast<USHORT>(mask->size() * sizeof(wchar_t));
    }
    IO_STATUS_BLOCK io = {};
    return NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer, kListingBytes,
                                FileFullDirectoryInformation, single, mask ? &text : nullptr,
                                restart);
}

std::unique_ptr<ULONGLONG[]> ListingBuffer()
{
    return std::unique_ptr<ULONGLONG[]>(new ULONGLONG[kListingBytes / sizeof(ULONGLONG)]);
}

FolderReach ReachOf(NTSTATUS status)
{
    if (status == kStatusNameNotFound || status == kStatusPathNotFound)
        return FolderReach::Missing;
    return status == kStatusNotADirectory ? FolderReach::NotAFolder : FolderReach::Failed;
}

}  // namespace

bool IsLinkedFolderHandle(HANDLE folder, DWORD attributesByName)
{
    DWORD attributes = HandleAttributes(folder);
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
           (attributesByName != INVALID_FILE_ATTRIBUTES &&
            (attributesByName & FILE_ATTRIBUTE_REPARSE_POINT));
}

bool IsLinkByName(const std::wstring& path)
{
    DWORD attributes = AttributesByName(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void SetFolderHeldSeam(std::function<void(const std::wstring& path)> seam)
{
    FolderHeldSeam() = std::move(seam);
}

FolderReach HoldFolderItself(const std::wstring& path, ACCESS_MASK access, CFileHandle& folder)
{
    folder.Attach(CreateFileW(LongPathForm(path).c_str(), kFolderAccess | access,
                              kShareNoDeletion, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.IsValid()) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? FolderReach::Missing
                   : FolderReach::Failed;
    }
    // The name is held now: its attributes by name are the held folder's.
    if (IsLinkedFolderHandle(folder, AttributesByName(path))) return FolderReach::Linked;
    if (!(HandleAttributes(folder) & FILE_ATTRIBUTE_DIRECTORY)) {
        folder.Close();
        SetLastError(ERROR_DIRECTORY);
        return FolderReach::NotAFolder;
    }
    return FolderReach::Held;
}

FolderReach CHeldFolder::Hold(const std::wstring& path, CHeldFolder& folder, FolderUse use)
{
    folder.m_path = path;
    FolderReach reach =
        HoldFolderItself(path, use == FolderUse::Remove ? DELETE : 0, folder.m_handle);
    if (reach == FolderReach::Held && FolderHeldSeam()) FolderHeldSeam()(folder.m_path);
    return reach;
}

FolderReach CHeldFolder::Make(const std::wstring& path, CHeldFolder& folder)
{
    FolderReach reach = Hold(path, folder);
    if (reach != FolderReach::Missing) return reach;
    if (!CreateDirectoryW(LongPathForm(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        return FolderReach::Failed;
    return Hold(path, folder);
}

FolderReach CHeldFolder::OpenChildFolder(const std::wstring& name, CHeldFolder& child,
                                         FolderUse use) const
{
    return ReachChild(name, child, kFolderAccess | (use == FolderUse::Remove ? DELETE : 0),
                      FILE_OPEN);
}

FolderReach CHeldFolder::MakeChildFolder(const std::wstring& name, CHeldFolder& child) const
{
    return ReachChild(name, child, kFolderAccess, FILE_OPEN_IF);
}

FolderReach CHeldFolder::ReachChild(const std::wstring& name, CHeldFolder& child,
                                    ACCESS_MASK access, ULONG disposition) const
{
    child.m_path = JoinPath(m_path, name);
    NTSTATUS status = OpenRelative(m_handle, name, access, kShareNoDeletion, disposition,
                                   FILE_DIRECTORY_FILE, child.m_handle);
    if (status != kStatusSuccess) return ReachOf(status);
    if (IsLinkedFolderHandle(child.m_handle, ChildAttributes(name))) return FolderReach::Linked;
    if (FolderHeldSeam()) FolderHeldSeam()(child.m_path);
    return FolderReach::Held;
}

CFileHandle CHeldFolder::CreateChildFile(const std::wstring& name, DWORD access) const
{
    access |= FILE_READ_ATTRIBUTES;
    CFileHandle file;
    // A new name first: creating one never follows a link, on Windows or Unix.
    NTSTATUS status =
        OpenRelative(m_handle, name, access, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
    if (status != kStatusNameCollision) return file;
    if (OpenRelative(m_handle, name, access, 0, FILE_OPEN, FILE_NON_DIRECTORY_FILE, file) ==
            kStatusSuccess &&
        !IsLinkedFile(file) && SetEndOfFile(file))
        return file;
    file.Close();
    if (RemoveChildFile(name, ReadOnlyFile::Cleared) != Removal::Gone) return file;
    OpenRelative(m_handle, name, access, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
    return file;
}

Removal CHeldFolder::RemoveChildFile(const std::wstring& name, ReadOnlyFile readOnly) const
{
    CFileHandle file;
    NTSTATUS status =
        OpenRelative(m_handle, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                     kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, file);
    if (status != kStatusSuccess) {
        if (status == kStatusNameNotFound || status == kStatusPathNotFound) return Removal::Gone;
        return GetLastError() == ERROR_SHARING_VIOLATION ? Removal::InUse : Removal::Stays;
    }
    bool linked = IsLinkedFile(file);
    if (!linked && readOnly == ReadOnlyFile::Cleared) MakePlain(file);
    if (SetDeleteOnClose(file)) return Removal::Gone;
    return linked ? Removal::LinkStays : Removal::Stays;
}

DWORD CHeldFolder::ChildAttributes(const std::wstring& name) const
{
    // A handle of its own: the first query on a handle fixes its name mask.
    CFileHandle listing;
    if (OpenRelative(m_handle, std::wstring(), FILE_LIST_DIRECTORY, kShareAll, FILE_OPEN,
                     FILE_DIRECTORY_FILE, listing) != kStatusSuccess)
        return INVALID_FILE_ATTRIBUTES;
    std::unique_ptr<ULONGLONG[]> buffer = ListingBuffer();
    if (QueryListing(listing, buffer.get(), &name, true, true) != kStatusSuccess)
        return INVALID_FILE_ATTRIBUTES;
    auto* entry = reinterpret_cast<FILE_FULL_DIR_INFORMATION*>(buffer.get());
    return entry->FileAttributes;
}

bool CHeldFolder::ListChildren(std::vector<FolderChild>& children) const
{
    children.clear();
    std::unique_ptr<ULONGLONG[]> buffer = ListingBuffer();
    NTSTATUS status = QueryListing(m_handle, buffer.get(), nullptr, true, false);
    for (; status == kStatusSuccess;
         status = QueryListing(m_handle, buffer.get(), nullptr, false, false)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
        for (ULONG at = 0;;) {
            auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFORMATION*>(bytes + at);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                children.push_back(FolderChild{std::move(name), entry->FileAttributes});
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    return status == kStatusNoMoreFiles;
}

bool CHeldFolder::IsEmpty() const
{
    std::vector<FolderChild> children;
    return !ListChildren(children) || children.empty();
}

bool CHeldFolder::Remove()
{
    bool removed = SetDeleteOnClose(m_handle);
    m_handle.Close();
    return removed;
}
