#include "install/UninstallEntryDetails.h"

namespace {

// The build's texts (src/install/CMakeLists.txt): UTF-16 literals.
constexpr wchar_t kDisplayVersion[] = VARNEL_DISPLAY_VERSION;
constexpr wchar_t kPublisher[] = VARNEL_PUBLISHER;
constexpr wchar_t kOperatorUrl[] = VARNEL_OPERATOR_URL;

bool SetRegistryDword(HKEY key, const wchar_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

}  // namespace

DWORD EstimatedSizeKiB(unsigned long long bytes)
{
    unsigned long long kib = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return kib > MAXDWORD ? MAXDWORD : static_cast<DWORD>(kib);
}

bool SetRegistryString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size in bytes, the terminating zero counted.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

bool WriteUninstallEntryDetails(HKEY key, const std::wstring& uninstallerPath,
                                unsigned long long unpackedBytes)
{
    // ",0": the exe's first icon; the index also ends a path that holds a comma.
    bool written = SetRegistryString(key, L"DisplayIcon", uninstallerPath + L",0") &&
                   SetRegistryString(key, L"DisplayVersion", kDisplayVersion) &&
                   SetRegistryString(key, L"Publisher", kPublisher) &&
                   SetRegistryDword(key, L"EstimatedSize", EstimatedSizeKiB(unpackedBytes)) &&
                   SetRegistryDword(key, L"NoModify", 1) && SetRegistryDword(key, L"NoRepair", 1);
    if (kOperatorUrl[0] != L'\0') return written && SetRegistryString(key, L"URLInfoAbout", kOperatorUrl);
    RegDeleteValueW(key, L"URLInfoAbout");
    return written;
}
