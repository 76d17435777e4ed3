// What Wine keeps of a folder's owner and access list: makes a folder with
// an explicit owner and protected DACL (the uninstaller folder's: owner
// Administrators; Administrators and SYSTEM full control, Users read and
// execute), once given to CreateDirectory and once set afterwards on a
// handle, and prints owner and DACL as asked and as read back, on a handle
// (GetSecurityInfo) and by name. On Windows all read back as given. Wine 8
// keeps a security descriptor set on a file in the extended attribute
// "user.wine.sd" where the file system takes user attributes and answers it
// back; without one it answers a list made from the Unix mode bits. With
// --keep the two folders stay, so their attribute can be looked at.
//   dacl_probe.exe FOLDER [--keep]
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kAsked[] = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

std::string AsText(PSECURITY_DESCRIPTOR descriptor)
{
    char* text = nullptr;
    std::string sddl = "(unconvertible)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, kWhat,
                                                             &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

HANDLE OpenFolder(const std::string& folder, DWORD access)
{
    return CreateFileA(folder.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

std::string OnHandle(const std::string& folder)
{
    HANDLE held = OpenFolder(folder, READ_CONTROL);
    if (held == INVALID_HANDLE_VALUE) return "(not opened)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetSecurityInfo(held, SE_FILE_OBJECT, kWhat, nullptr, nullptr, nullptr, nullptr,
                                  &descriptor);
    CloseHandle(held);
    return error == ERROR_SUCCESS ? AsText(descriptor) : "(unreadable)";
}

std::string ByName(const std::string& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, kWhat, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return "(unreadable)";
    return AsText(descriptor);
}

void SetOnHandle(const std::string& folder, PSECURITY_DESCRIPTOR asked)
{
    HANDLE held = OpenFolder(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER);
    if (held == INVALID_HANDLE_VALUE) return;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorOwner(asked, &owner, &defaulted);
    GetSecurityDescriptorDacl(asked, &present, &dacl, &defaulted);
    SetSecurityInfo(held, SE_FILE_OBJECT, kWhat | PROTECTED_DACL_SECURITY_INFORMATION, owner,
                    nullptr, dacl, nullptr);
    CloseHandle(held);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--keep") != 0)) {
        std::fprintf(stderr, "usage: dacl_probe.exe FOLDER [--keep]\n");
        return 2;
    }
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
            kAsked, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr))
        return 1;
    const std::string atCreation = std::string(argv[1]) + "\\at-creation";
    const std::string setAfter = std::string(argv[1]) + "\\set-after";
    CreateDirectoryA(atCreation.c_str(), &security);
    CreateDirectoryA(setAfter.c_str(), nullptr);
    std::printf("asked:                   %s\n", kAsked);
    std::printf("default, on its handle:  %s\n", OnHandle(setAfter).c_str());
    SetOnHandle(setAfter, security.lpSecurityDescriptor);
    for (const std::string& folder : {atCreation, setAfter}) {
        const char* name = folder == atCreation ? "at creation" : "set after";
        std::printf("%-12s on its handle: %s\n", name, OnHandle(folder).c_str());
        std::printf("%-12s by name:       %s\n", name, ByName(folder).c_str());
    }
    if (argc == 2) {
        RemoveDirectoryA(atCreation.c_str());
        RemoveDirectoryA(setAfter.c_str());
    }
    LocalFree(security.lpSecurityDescriptor);
    return 0;
}
