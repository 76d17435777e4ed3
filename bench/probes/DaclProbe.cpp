// Whether Wine keeps a folder's access list: makes a folder with an explicit
// protected DACL (administrators and SYSTEM only), once given to
// CreateDirectory and once set afterwards, and prints each DACL as read
// back. On Windows both read back as given; Wine answers a list made from
// the Unix mode bits whatever was asked, so the uninstaller's private temp
// folder can only be checked on Windows. Plain Win32 calls only.
//   dacl_probe.exe FOLDER
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kAsked[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

std::string DaclOf(const std::string& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "(unreadable)";
    char* text = nullptr;
    std::string dacl = "(unconvertible)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text,
                                                             nullptr)) {
        dacl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return dacl;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dacl_probe.exe FOLDER\n");
        return 2;
    }
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kAsked, SDDL_REVISION_1,
                                                              &security.lpSecurityDescriptor,
                                                              nullptr))
        return 1;
    const std::string atCreation = std::string(argv[1]) + "\\at-creation";
    const std::string setAfter = std::string(argv[1]) + "\\set-after";
    CreateDirectoryA(atCreation.c_str(), &security);
    CreateDirectoryA(setAfter.c_str(), nullptr);
    SetFileSecurityA(setAfter.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                     security.lpSecurityDescriptor);
    std::printf("asked:        %s\nat creation:  %s\nset after:    %s\n", kAsked,
                DaclOf(atCreation).c_str(), DaclOf(setAfter).c_str());
    RemoveDirectoryA(atCreation.c_str());
    RemoveDirectoryA(setAfter.c_str());
    LocalFree(security.lpSecurityDescriptor);
    return 0;
}
