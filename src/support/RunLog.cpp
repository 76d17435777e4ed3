#include "support/RunLog.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/BuiltInAddresses.h"
#include "platform/FileFind.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "install/InstallLocation.h"
#include "install/InstallNames.h"
#include "log/LogWriter.h"
#include "encoding/TextConversion.h"
#include "release/ReleaseKeyRing.h"
#include "support/ExeSignature.h"

namespace {

std::string KeysLine()
{
    // Loads the keys just for this line. Two keys "a" and "b" compiled in give "a, b, built in";
    // keys that are required but could not be taken give the problem instead.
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
    // RtlGetVersion expects the structure's size to be set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    if (!query || query(&version) != 0) return "unknown";
    // Stays FALSE if the query below fails; a 32-bit process then reports 32-bit Windows.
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
    // The bytes free to this user, which a disk quota can make fewer than the drive has.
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

std::wstring LocalAppDataFolder()
{
    wchar_t local[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local)))
        return std::wstring();
    return local;
}

HeldRunLogFolder HoldRunLogFolder(const std::wstring& localAppData)
{
    HeldRunLogFolder folder;
    if (localAppData.empty()) return folder;
    const std::wstring productPath = JoinPath(localAppData, kInstallFolderName);
    const std::wstring logsPath = productPath + L"\\logs";
    OwnFolder product = HoldOwnFolder(productPath, true);
    OwnFolder logs = product.held.IsValid() ? HoldOwnFolder(logsPath, true) : OwnFolder();
    if (product.linked || logs.linked) folder.linkedLevel = product.linked ? productPath : logsPath;
    if (!logs.held.IsValid()) return folder;
    folder.path = logsPath + L"\\";
    folder.product = std::move(product.held);
    folder.logs = std::move(logs.held);
    return folder;
}

std::wstring RunFileStem(const SYSTEMTIME& start, DWORD processId)
{
    wchar_t stem[64];
    // The zero-padded date and time make sorting by name sort by start time. The process id is not
    // padded; it keeps apart runs that start in the same second.
    std::swprintf(stem, sizeof stem / sizeof stem[0], L"%04u%02u%02u-%02u%02u%02u-%lu",
                  start.wYear, start.wMonth, start.wDay, start.wHour, start.wMinute, start.wSecond,
                  static_cast<unsigned long>(processId));
    return stem;
}

CFileHandle MakeRunLogFile(const std::wstring& path)
{
    return CreateOwnFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

void KeepNewestRunFiles(const std::wstring& folder, const wchar_t* pattern, size_t keep)
{
    std::vector<std::wstring> names;
    CFileFind found;
    BOOL more = found.FindFile((folder + pattern).c_str());
    while (more) {
        more = found.FindNextFile();
        if (!found.IsDirectory()) names.push_back(found.GetFileName());
    }
    found.Close();
    if (names.size() <= keep) return;
    std::sort(names.begin(), names.end());
    // An old file that cannot go now goes with a later run. A link among
    // them loses its own name only.
    for (size_t i = 0; i + keep < names.size(); ++i) RemoveOwnFile(folder + names[i]);
}

RunLog::RunLog(const char* mode) : m_folder(HoldRunLogFolder(LocalAppDataFolder()))
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    m_stem = RunFileStem(now, GetCurrentProcessId());
    std::wstring path;
    CFileHandle file;
    if (!m_folder.path.empty()) {
        KeepNewestRunFiles(m_folder.path, L"*.log", kRunFilesKept - 1);  // this run's makes them 10
        KeepNewestRunFiles(m_folder.path, L"*.dmp", kRunFilesKept);
        path = m_folder.path + m_stem + L".log";
        file = MakeRunLogFile(path);
    }
    m_writer = std::make_unique<LogWriter>(std::move(file), LOG_NORMAL, true);
    WriteFirstLines(mode, m_writer->HasFile() ? path : std::wstring());
    if (!m_folder.linkedLevel.empty())
        WriteLog(LOG_ERROR, L"Log folder is a link, no log file written : " + m_folder.linkedLevel);
}

// Defined here, where LogWriter is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
RunLog::~RunLog() = default;

void RunLog::End(const std::wstring& how) { WriteLog(LOG_NORMAL, L"Run ended : " + how); }
