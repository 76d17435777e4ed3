#include "support/RunLog.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/BuiltInAddresses.h"
#include "framework/Paths.h"
#include "install/InstallLocation.h"
#include "install/InstallNames.h"
#include "log/LogWriter.h"
#include "log/TextConversion.h"
#include "release/ReleaseKeyRing.h"
#include "support/ExeSignature.h"

namespace {

bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder, made when missing; false when it is not there afterwards.
bool MakeFolder(const std::wstring& path)
{
    return CreateDirectoryW(path.c_str(), nullptr) || IsFolder(path);
}

std::string KeysLine()
{
    ReleaseKeyRing keys = LoadReleaseKeys();
    if (!keys.required) return "none, releases unsigned";
    std::string ids;
    for (const ReleaseKey& key : keys.keys) ids += (ids.empty() ? "" : ", ") + key.id;
    return (ids.empty() ? "no usable key (" + keys.problem + ")" : ids) + ", " + keys.origin;
}

std::string WindowsLine()
{
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    // GetVersionEx answers by the program's manifest; ntdll tells the truth.
    auto query = reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!query || query(&version) != 0) return "unknown";
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
           "." + std::to_string(version.dwBuildNumber) + (sizeof(void*) == 8 ? ", 64-bit process" :
                                                           wow64 ? ", 32-bit process on 64-bit Windows"
                                                                 : ", 32-bit Windows");
}

std::wstring InstallFolderLine()
{
    std::wstring drive = ChooseInstallDrive(InstallDriveQueries());
    ULARGE_INTEGER freeToCaller{};
    std::wstring space = GetDiskFreeSpaceExW(drive.c_str(), &freeToCaller, nullptr, nullptr)
                             ? std::to_wstring(freeToCaller.QuadPart) + L" bytes free"
                             : L"free space unknown";
    return drive + kGamesFolderName + L"\\" + kInstallFolderName + L"\\ (" + space + L")";
}

void WriteFirstLines(const char* mode, const std::wstring& logPath)
{
    WriteLog(LOG_NORMAL, std::string("Varnel ") + VARNEL_VERSION + ", " + mode + ", process " +
                             std::to_string(GetCurrentProcessId()));
    WriteLog(LOG_NORMAL, L"Log file : " + (logPath.empty() ? L"none" : logPath));
    WriteLog(LOG_NORMAL, ExeSignatureLine());
    WriteLog(LOG_NORMAL, "Release keys : " + KeysLine());
    WriteLog(LOG_NORMAL, "Windows : " + WindowsLine());
    WriteLog(LOG_NORMAL, "System code page : " + std::to_string(GetACP()));
    WriteLog(LOG_NORMAL, L"Start folder : " + CurrentFolderPath());
    WriteLog(LOG_NORMAL, L"Install folder : " + InstallFolderLine());
    WriteLog(LOG_NORMAL, "Servers : primary " + PrimaryServerRoot() + ", fallback " +
                             FallbackServerRoot() + ", login page " + LoginPageAddress());
}

}  // namespace

std::wstring RunLogFolder()
{
    wchar_t local[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local)))
        return std::wstring();
    std::wstring product = std::wstring(local) + L"\\" + kInstallFolderName;
    std::wstring logs = product + L"\\logs";
    if (!MakeFolder(product) || !MakeFolder(logs)) return std::wstring();
    return logs + L"\\";
}

std::wstring RunFileStem(const SYSTEMTIME& start, DWORD processId)
{
    wchar_t stem[64];
    std::swprintf(stem, sizeof stem / sizeof stem[0], L"%04u%02u%02u-%02u%02u%02u-%lu",
                  start.wYear, start.wMonth, start.wDay, start.wHour, start.wMinute, start.wSecond,
                  static_cast<unsigned long>(processId));
    return stem;
}

void KeepNewestRunFiles(const std::wstring& folder, const wchar_t* pattern, size_t keep)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (names.size() <= keep) return;
    std::sort(names.begin(), names.end());
    // An old file that cannot go now goes with a later run.
    for (size_t i = 0; i + keep < names.size(); ++i) DeleteFileW((folder + names[i]).c_str());
}

RunLog::RunLog(const char* mode) : m_folder(RunLogFolder())
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    m_stem = RunFileStem(now, GetCurrentProcessId());
    std::wstring path;
    if (!m_folder.empty()) {
        KeepNewestRunFiles(m_folder, L"*.log", kRunFilesKept - 1);  // this run's makes them 10
        KeepNewestRunFiles(m_folder, L"*.dmp", kRunFilesKept);
        path = m_folder + m_stem + L".log";
    }
    m_writer = std::make_unique<LogWriter>(path, LOG_NORMAL, true, true);
    WriteFirstLines(mode, m_writer->HasFile() ? path : std::wstring());
}

RunLog::~RunLog() = default;

void RunLog::End(const std::wstring& how) { WriteLog(LOG_NORMAL, L"Run ended : " + how); }
