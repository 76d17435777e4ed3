/*
 * Puts a controlled machine around the install tests. Fake drives and a fake Program Files enter
 * through the function seams InstallDriveQueries and ShellFolderSeam and answer from globals here,
 * so a test that installs them has to switch back to the real ones before the next test. The
 * shortcut and uninstall-entry guards copy what exists in their constructors and write it back in
 * their destructors. The remaining helpers turn results into plain text or raw bytes to compare,
 * or build links and access lists, going over Wine's Unix side where the Windows call makes no
 * link.
 */
#include "NarrowPaths.h"
#include "InstallTestSupport.h"

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "TestFiles.h"
#include "WaitUntil.h"
#include "platform/FileFind.h"
#include "platform/Handle.h"
#include "platform/RegKey.h"
#include "encoding/TextConversion.h"
#include "install/InstallLocation.h"
#include "install/InstallNames.h"
#include "install/ShellShortcuts.h"

CapturedLog::CapturedLog(const std::string& file)
    : m_file(file), m_writer(new LogWriter(WideFromAnsi(file), LOG_NORMAL, false, true))
{}

// Reads the file afresh at each call, so lines logged by earlier steps of the same test are still
// in the result.
std::vector<std::string> CapturedLog::Lines() const
{
    std::vector<std::string> lines;
    std::istringstream text(ReadLogFile(m_file));
    std::string line;
    while (std::getline(text, line)) {
        // getline cuts at the line feed and leaves the carriage return, which would spoil an exact
        // comparison.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The stamp and its space take 9 characters: "12:34:56 [NORMAL]:x" gives "[NORMAL]:x". A
        // line of 9 characters or fewer is kept whole.
        lines.push_back(line.size() > 9 ? line.substr(9) : line);  // after "hh:mm:ss "
    }
    return lines;
}

std::string CapturedLog::Text() const
{
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
}

namespace {

// Shared by the three fakes below, which are plain function pointers and can carry no state of
// their own. There is no lock: set it while no other thread asks about drives.
std::vector<FakeDrive> g_drives;

// Answers in the form of GetLogicalDriveStringsW: roots that each end in a zero, then one more
// zero. "C:\" and "D:\" make 8 characters and need room for 9: a length of 8 returns 9, a length
// of 9 fills the buffer and returns 8.
DWORD WINAPI FakeDriveStrings(DWORD length, LPWSTR buffer)
{
    std::wstring list;
    for (const FakeDrive& drive : g_drives) list += WideFromAnsi(drive.root) + L'\0';
    if (list.size() + 1 > length) return static_cast<DWORD>(list.size() + 1);  // not written
    // The added character is the closing zero that c_str() supplies; without it a reader would run
    // past the last root.
    memcpy(buffer, list.c_str(), (list.size() + 1) * sizeof(wchar_t));
    return static_cast<DWORD>(list.size());
}

// The drive whose root is the longest start of `path` (a root or a folder on it).
const FakeDrive* FindDrive(LPCWSTR widePath)
{
    std::string narrow = AnsiFromWide(widePath);
    const char* path = narrow.c_str();
    const FakeDrive* found = nullptr;
    // With roots "C:\" and "C:\scratch\", a path below the second starts with both and the longer
    // one wins. The comparison is by exact bytes, case included. The result points into g_drives
    // and dies with the next change of that list.
    for (const FakeDrive& drive : g_drives)
        if (std::strncmp(path, drive.root.c_str(), drive.root.size()) == 0 &&
            (!found || drive.root.size() > found->root.size()))
            found = &drive;
    return found;
}

// A path on none of the drives gets the answer that GetDriveType gives for an invalid root.
UINT WINAPI FakeDriveType(LPCWSTR root)
{
    const FakeDrive* drive = FindDrive(root);
    return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

// Fills in just the bytes available to the caller, through a pointer that must not be null; the
// two totals stay untouched.
BOOL WINAPI FakeFreeSpace(LPCWSTR root, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER,
                          PULARGE_INTEGER)
{
    const FakeDrive* drive = FindDrive(root);
    if (!drive || !drive->answers) return FALSE;
    freeToCaller->QuadPart = drive->free;
    return TRUE;
}

}  // namespace

void UseFakeDrives(const std::vector<FakeDrive>& drives)
{
    g_drives = drives;
    InstallDriveQueries() = DriveQueries{FakeDriveStrings, FakeDriveType, FakeFreeSpace};
}

void UseRealDrives()
{
    // The real queries go back before the list is emptied, so no query meets the fakes without
    // drives.
    InstallDriveQueries() = RealDriveQueries();
    g_drives.clear();
}

namespace {

void ListInto(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    CFileFind item;
    BOOL more = item.FindFile(WideFromAnsi(folder + "\\*").c_str());
    while (more) {
        // The result says whether another item follows, while the item just loaded still has to be
        // handled; leaving the loop here on FALSE would lose the last one.
        more = item.FindNextFile();
        // Entering "." or ".." would recurse without end.
        if (item.IsDots()) continue;
        std::string name = AnsiFromWide(item.GetFileName());
        if (item.IsDirectory()) {
            out.push_back(prefix + name + "\\");
            ListInto(folder + "\\" + name, prefix + name + "\\", out);
        } else {
            out.push_back(prefix + name);
        }
    }
}

}  // namespace

std::string ListTree(const std::string& folder)
{
    std::vector<std::string> items;
    ListInto(folder, "", items);
    // The order is by byte value: capitals come before small letters ("Launcher.exe" before
    // "game\"), and a folder comes directly before its contents.
    std::sort(items.begin(), items.end());
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : " ") + item;
    return joined;
}

ShortcutFields ReadShortcut(const std::string& linkPath)
{
    ShortcutFields fields;
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    // IPersistFile::Load takes a wide path. One that does not fit in MAX_PATH fails the
    // conversion, and the result keeps loaded as false.
    if (MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH) &&
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        char text[1024] = {};
        // SLGP_RAWPATH returns the target as stored, with environment variables left unexpanded.
        link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
        fields.target = text;
        // Emptied before the next getter, so that a failed call leaves "" and not the previous
        // field's text.
        text[0] = '\0';
        link->GetArguments(text, sizeof text);
        fields.arguments = text;
        text[0] = '\0';
        link->GetWorkingDirectory(text, sizeof text);
        fields.workingFolder = text;
        fields.loaded = true;
    }
    // Both pointers stay null until their step succeeds, so this works from whichever step failed.
    if (file) file->Release();
    if (link) link->Release();
    return fields;
}

ShellShortcutGuard::ShellShortcutGuard()
    : m_paths{AnsiFromWide(DesktopLoginShortcutPath()), AnsiFromWide(StartMenuLoginShortcutPath()),
              AnsiFromWide(StartMenuUninstallShortcutPath())}
{
    // Whether a file existed is kept apart from its bytes, since an empty file and a missing one
    // both give an empty string.
    for (int i = 0; i < 3; ++i) m_saved[i] = ReadWholeFile(m_paths[i], &m_existed[i]);
    m_groupExisted = FolderExists(Group());
}

std::string ShellShortcutGuard::Group() const
{
    return m_paths[1].substr(0, m_paths[1].rfind('\\'));
}

ShellShortcutGuard::~ShellShortcutGuard()
{
    for (int i = 0; i < 3; ++i) {
        // A read-only shortcut could be neither overwritten nor deleted.
        SetFileAttributesA(m_paths[i].c_str(), FILE_ATTRIBUTE_NORMAL);
        if (m_existed[i])
            WriteWholeFile(m_paths[i], m_saved[i]);
        else
            DeleteFileA(m_paths[i].c_str());
    }
    // Comes after the loop, which has by then dealt with the shortcuts inside the group.
    if (!m_groupExisted) RemoveTree(Group());
}

namespace {

// The entry's key, 32-bit view; not open when it is missing.
void OpenUninstallKey(CRegKey& key, REGSAM access)
{
    key.Open(HKEY_LOCAL_MACHINE, kUninstallKeyPath, access | KEY_WOW64_32KEY);
}

}  // namespace

RegistryValue ReadUninstallValue(const char* name)
{
    RegistryValue value;
    CRegKey key;
    OpenUninstallKey(key, KEY_READ);
    if (!key.IsOpen()) return value;
    char data[2048];
    DWORD size = sizeof data;
    // size goes in as the room and comes out as the bytes read. A value over 2048 bytes fails with
    // ERROR_MORE_DATA and counts as not found.
    if (RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) ==
        ERROR_SUCCESS) {
        value.found = true;
        value.bytes.assign(data, size);
    }
    return value;
}

bool UninstallEntryExists()
{
    CRegKey key;
    OpenUninstallKey(key, KEY_READ);
    return key.IsOpen();
}

namespace {

// The order is that of m_values: the guard saves and restores by the same index.
const char* const kEntryValues[] = {"DisplayName", "UninstallString", "InstallLocation"};

// Stores exactly the bytes given, so a terminating zero has to be part of them.
void SetEntryValue(HKEY key, const char* name, const std::string& bytes)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
}

}  // namespace

// m_existed is settled before the body deletes the key, and the values are read before that too.
UninstallEntryGuard::UninstallEntryGuard() : m_existed(UninstallEntryExists())
{
    for (int i = 0; i < 3; ++i) m_values[i] = ReadUninstallValue(kEntryValues[i]).bytes;
    // An entry left in the prefix by an earlier run would read as this test's.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY, 0);
}

UninstallEntryGuard::~UninstallEntryGuard()
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY, 0);
    if (!m_existed) return;
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_ALL_ACCESS | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return;
    // An empty string stands for a value that was not there, so it is not created now.
    for (int i = 0; i < 3; ++i)
        if (!m_values[i].empty()) SetEntryValue(key, kEntryValues[i], m_values[i]);
}

void WriteEarlierUninstallEntry(const std::string& installFolder)
{
    // Starts from an empty key, so that an InstallLocation written earlier does not linger in the
    // old layout.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY, 0);
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_ALL_ACCESS | KEY_WOW64_32KEY) !=
        ERROR_SUCCESS)
        return;
    const std::string command = installFolder + "\\game\\brisk-kestoUninstall.exe uninstall";
    // Seven letters and the terminating zero make 8 bytes; the command below gets its zero through
    // size() + 1.
    SetEntryValue(key, "DisplayName", std::string("Quorrin", 8));
    SetEntryValue(key, "UninstallString", std::string(command.c_str(), command.size() + 1));
}

namespace {

// Empty means that Program Files is not replaced.
std::wstring g_programFiles;

}  // namespace

std::wstring TestShellFolder(int csidl)
{
    if (csidl == CSIDL_PROGRAM_FILES && !g_programFiles.empty()) return g_programFiles;
    return RealShellFolder(csidl);
}

void UseProgramFilesAt(const std::string& folder)
{
    g_programFiles = WideFromAnsi(folder);
    ShellFolderSeam() = TestShellFolder;
}

void UseRealShellFolders()
{
    ShellFolderSeam() = RealShellFolder;
    g_programFiles.clear();
}

namespace {

// Whether the list grants Everyone the right to add files.
bool EveryoneMayAddFiles(PACL list)
{
    // A null list grants nothing here, and entries of other types, such as denials, are passed
    // over. The type is tested before the mask and the SID, because just the header is common to
    // all entry types.
    for (DWORD index = 0; list && index < list->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(list, index, &entry)) return false;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            IsWellKnownSid(&allowed->SidStart, WinWorldSid) && (allowed->Mask & FILE_ADD_FILE))
            return true;
    }
    return false;
}

}  // namespace

bool LetEveryoneChange(const std::string& folder)
{
    PSECURITY_DESCRIPTOR asked = nullptr;
    // Full access for Everyone (WD) and the local system (SY), inherited by files (OI) and folders
    // (CI) below.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)",
                                                              SDDL_REVISION_1, &asked, nullptr))
        return false;
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorDacl(asked, &present, &list, &defaulted);
    DWORD set = SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, nullptr, nullptr, list, nullptr);
    // list points into this descriptor, so it is freed after the call that applies the list.
    LocalFree(asked);
    PSECURITY_DESCRIPTOR read = nullptr;
    PACL readList = nullptr;
    // Success of the call is not enough: the list is read back from the folder and searched.
    // readList lies inside read, which is therefore freed last.
    bool everyone =
        set == ERROR_SUCCESS &&
        GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &readList, nullptr, &read) == ERROR_SUCCESS &&
        EveryoneMayAddFiles(readList);
    if (read) LocalFree(read);
    return everyone;
}

namespace {

// The Unix path of a Windows path under Wine; "" elsewhere.
std::string UnixPath(const std::string& path)
{
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    // Wine's kernel32 exports this function and Windows' does not, so a null pointer tells the two
    // apart.
    auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH];
    if (!unixFileName || !MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH))
        return std::string();
    char* name = unixFileName(wide);
    if (!name) return std::string();
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts a Unix shell command under Wine (Wine starts a Unix program
// directly; its handle tells nothing of its end, so callers wait for what
// it makes); false when it cannot start.
bool RunUnixCommand(const std::string& script)
{
    std::string command = "/bin/sh -c \"";
    // Inner quotes are escaped to survive the command line: ln -s "/a" "/b" is passed as "ln -s
    // \"/a\" \"/b\"".
    for (char c : script) command += c == '"' ? std::string("\\\"") : std::string(1, c);
    command += '"';
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CProcessHandles started;
    started.Attach(info);
    return true;
}

}  // namespace

bool MakeFolderLink(const std::string& link, const std::string& target)
{
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
        IsLinkByName(WideFromAnsi(link)))
        return true;
    // Wine 8 reports success without making a link, but shows a Unix
    // symbolic link as a linked folder: Wine starts the Unix "ln" directly.
    std::string unixLink = UnixPath(link);
    std::string unixTarget = UnixPath(target);
    if (unixLink.empty() || unixTarget.empty()) return false;
    if (!RunUnixCommand("ln -s \"" + unixTarget + "\" \"" + unixLink + "\"")) return false;
    return WaitUntil([&] { return IsLinkByName(WideFromAnsi(link)); }, 5000);
}

bool SwapFolderForLink(const std::string& folder, const std::string& movedTo,
                       const std::string& target)
{
    std::string unixFolder = UnixPath(folder), unixMoved = UnixPath(movedTo);
    std::string unixTarget = UnixPath(target);
    if (unixFolder.empty() || unixMoved.empty() || unixTarget.empty()) return false;
    // The && matters: were the folder still there after a failed mv, ln would put the link inside
    // it.
    return RunUnixCommand("mv \"" + unixFolder + "\" \"" + unixMoved + "\" && ln -s \"" +
                          unixTarget + "\" \"" + unixFolder + "\"") &&
           WaitUntil([&] { return IsLinkByName(WideFromAnsi(folder)); }, 5000);
}

SwapWhenHeld::SwapWhenHeld(const std::string& folder, const std::string& movedTo,
                           const std::string& target)
{
    // The seam keeps a pointer to this object but copies of the three paths. The held path must
    // match folder's text exactly. A failed swap leaves m_swapped false, so the next hold of the
    // folder tries again.
    SetFolderHeldSeam([this, folder, movedTo, target](const std::wstring& held) {
        if (!m_swapped && held == WideFromAnsi(folder))
            m_swapped = SwapFolderForLink(folder, movedTo, target);
    });
}

// Clears the seam, whose function would otherwise use the destroyed object.
SwapWhenHeld::~SwapWhenHeld() { SetFolderHeldSeam(nullptr); }
