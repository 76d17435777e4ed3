#include "platform/ProtectedFolder.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/FileRetry.h"
#include "platform/Handle.h"
#include "platform/HeldFolder.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"

namespace {

// Owner Administrators (set, not left to the token's default owner, which
// may be the user), protected: nothing is inherited from the folder above.
constexpr wchar_t kAdministratorsOnlyList[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
constexpr wchar_t kUsersReadAndRunList[] =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

// Rights that let a holder change a folder, what it holds or who may.
constexpr ACCESS_MASK kChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA |
                                        FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                        WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

using LocalMemory = std::unique_ptr<void, decltype(&LocalFree)>;

bool IsSidText(PSID sid, const std::wstring& text)
{
    if (text.empty()) return false;
    PSID other = nullptr;
    if (!ConvertStringSidToSidW(text.c_str(), &other)) return false;
    LocalMemory owned(other, &LocalFree);
    return EqualSid(sid, other) != FALSE;
}

// The system's installer service, which owns what Windows brings.
constexpr wchar_t kTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Wine keeps no owner or access list of its own: it answers, for every
// file, a list made from the Unix mode bits, owned by and granting the one
// user all programs of a prefix run as, who is that prefix's administrator.
// Windows' ntdll has no wine_get_version, so there this user never counts.
bool IsWinePrefixUser(PSID sid)
{
    static const bool onWine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!onWine) return false;
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
    CHandle token(opened);
    alignas(TOKEN_USER) char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    return GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
           EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// CREATOR OWNER stands for whoever makes a child, which in a folder nobody
// else may add to is a trusted one: Program Files hands it down.
bool IsTrusted(PSID sid)
{
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinCreatorOwnerSid) ||
           IsSidText(sid, kTrustedInstaller) || IsWinePrefixUser(sid);
}

// Whether no entry of the list lets anyone but the trusted change anything.
// An allowing entry of a kind not read here (object, callback) refuses.
bool ListChangeableOnlyByTrusted(PACL list)
{
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(list, index, &entry)) return false;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        ACCESS_ALLOWED_ACE* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & kChangingRights) != 0 && !IsTrusted(&allowed->SidStart)) return false;
    }
    return true;
}

bool CopyBytes(HANDLE from, HANDLE to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return false;
        if (read == 0) return SetEndOfFile(to) != FALSE;
        DWORD written = 0;
        if (!WriteFile(to, buffer.data(), read, &written, nullptr) || written != read) return false;
    }
}

}  // namespace

bool IsAdministratorsOnly(HANDLE folder)
{
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    LocalMemory owned(descriptor, &LocalFree);
    // No list at all lets everyone do everything.
    return owner != nullptr && IsTrusted(owner) && list != nullptr &&
           ListChangeableOnlyByTrusted(list);
}

CFileHandle HoldProtectedFolder(const std::wstring& path)
{
    CFileHandle held;
    FolderReach reach = HoldFolderItself(path, READ_CONTROL, held);
    if (reach == FolderReach::Missing || reach == FolderReach::Failed) return held;
    if (reach != FolderReach::Held || !IsAdministratorsOnly(held)) {
        held.Close();
        SetLastError(ERROR_ACCESS_DENIED);
    }
    return held;
}

bool CreateProtectedFolder(const std::wstring& path, FolderReaders readers)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    const wchar_t* list =
        readers == FolderReaders::UsersReadAndRun ? kUsersReadAndRunList : kAdministratorsOnlyList;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            list, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr))
        return false;
    LocalMemory descriptor(security.lpSecurityDescriptor, &LocalFree);
    return CreateDirectoryW(LongPathForm(path).c_str(), &security) != FALSE;
}

CFileHandle MakeProtectedFolder(const std::wstring& path, FolderReaders readers,
                                FolderMaking making)
{
    if (!CreateProtectedFolder(path, readers) &&
        (GetLastError() != ERROR_ALREADY_EXISTS || making == FolderMaking::FreshOnly))
        return CFileHandle();
    // Whatever stands at the name now is checked, not what was made: in a
    // folder of the user's, the user may have swapped it meanwhile.
    return HoldProtectedFolder(path);
}

bool CopyIntoProtectedFolder(const std::wstring& from, const std::wstring& to)
{
    return RetryWhileHeld(L"copy", to, [&] {
        CFileHandle source(CreateFileW(LongPathForm(from).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!source.IsValid()) return false;
        CFileHandle target = OpenOwnFile(to, GENERIC_WRITE, 0);
        return target.IsValid() && CopyBytes(source, target);
    });
}
