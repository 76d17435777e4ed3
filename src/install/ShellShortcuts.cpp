// Shell shortcuts: the shell folders' paths, the link writer, the removal.
#include "install/ShellShortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "framework/ComPtr.h"
#include "framework/FileRetry.h"
#include "framework/Paths.h"
#include "install/FolderRemoval.h"
#include "install/InstallNames.h"

std::wstring RealShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

ShellFolderLookup& ShellFolderSeam()
{
    static ShellFolderLookup lookup = RealShellFolder;
    return lookup;
}

namespace {

std::wstring ShortcutPath(int csidl, const std::wstring& pieces)
{
    std::wstring folder = ShellFolderSeam()(csidl);
    return folder.empty() ? folder : folder + pieces;
}

std::wstring ShortcutFileName(const wchar_t* verb)
{
    return std::wstring(verb) + kGameName + L".lnk";
}

std::wstring StartMenuShortcutPath(const wchar_t* verb)
{
    return ShortcutPath(CSIDL_PROGRAMS,
                        std::wstring(L"\\") + kGameName + L"\\" + ShortcutFileName(verb));
}

// COM is set up once per thread that writes shortcuts and never shut down.
void InitialiseComOnce()
{
    static thread_local bool s_comInitialised = false;
    if (s_comInitialised) return;
    s_comInitialised = true;
    CoInitialize(nullptr);
}

// Deletes a shortcut file; true (and the shell is told) when it went.
bool RemoveShortcutFile(const std::wstring& path)
{
    if (!DeleteFileRetrying(path)) return false;
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, path.c_str(), nullptr);
    return true;
}

// A start-menu shortcut and, once it is left empty, its group folder.
void RemoveStartMenuShortcut(const std::wstring& path)
{
    if (path.empty()) return;
    RemoveShortcutFile(path);
    std::wstring group = path;
    if (!CutAtLastBackslash(group)) return;
    if (IsFolderEmpty(group) && RemoveDirectoryW(group.c_str()))
        SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHW, group.c_str(), nullptr);
}

}  // namespace

std::wstring DesktopLoginShortcutPath()
{
    return ShortcutPath(CSIDL_DESKTOPDIRECTORY, L"\\" + ShortcutFileName(kLoginShortcutVerb));
}

std::wstring StartMenuLoginShortcutPath() { return StartMenuShortcutPath(kLoginShortcutVerb); }

std::wstring StartMenuUninstallShortcutPath()
{
    return StartMenuShortcutPath(kUninstallShortcutVerb);
}

bool CreateShortcut(const std::wstring& linkPath, const std::wstring& workingFolder,
                    const std::wstring& targetName, const std::wstring& arguments)
{
    InitialiseComOnce();
    std::wstring target = workingFolder + targetName;
    if (linkPath.size() >= MAX_PATH || target.size() >= MAX_PATH) return false;
    CComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.ReceiveVoid())))
        return false;
    CComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.ReceiveVoid()))) return false;
    link->SetPath(target.c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(workingFolder.c_str());
    if (!RetryWhileHeld(L"save", linkPath, [&file, &linkPath] {
            HRESULT saved = file->Save(linkPath.c_str(), TRUE);
            // A held file fails the save with the file system's own error.
            if (FAILED(saved) && HRESULT_FACILITY(saved) == FACILITY_WIN32)
                SetLastError(HRESULT_CODE(saved));
            return SUCCEEDED(saved);
        }))
        return false;
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, linkPath.c_str(), nullptr);
    return true;
}

void MakeShortcutGroup(const std::wstring& shortcutPath)
{
    std::wstring group = shortcutPath;
    if (CutAtLastBackslash(group) && CreateDirectoryW(group.c_str(), nullptr))
        SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW, group.c_str(), nullptr);
}

void RemoveDesktopLoginShortcut()
{
    std::wstring path = DesktopLoginShortcutPath();
    if (!path.empty()) RemoveShortcutFile(path);
}

void RemoveStartMenuLoginShortcut() { RemoveStartMenuShortcut(StartMenuLoginShortcutPath()); }

void RemoveStartMenuUninstallShortcut()
{
    RemoveStartMenuShortcut(StartMenuUninstallShortcutPath());
}
