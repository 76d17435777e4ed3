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

std::string RealShellFolder(int csidl)
{
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, csidl, &items) != S_OK) return std::string();
    char path[MAX_PATH] = {};
    BOOL converted = SHGetPathFromIDListA(items, path);
    CoTaskMemFree(items);
    return converted ? std::string(path) : std::string();
}

ShellFolderLookup& ShellFolderSeam()
{
    static ShellFolderLookup lookup = RealShellFolder;
    return lookup;
}

namespace {

std::string ShortcutPath(int csidl, const std::string& pieces)
{
    std::string folder = ShellFolderSeam()(csidl);
    return folder.empty() ? folder : folder + pieces;
}

std::string StartMenuShortcutPath(const char* verb)
{
    return ShortcutPath(CSIDL_PROGRAMS,
                        std::string("\\") + kGameName + "\\" + verb + kGameName + ".lnk");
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
bool RemoveShortcutFile(const std::string& path)
{
    if (!DeleteFileRetrying(path)) return false;
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHA, path.c_str(), nullptr);
    return true;
}

// A start-menu shortcut and, once it is left empty, its group folder.
void RemoveStartMenuShortcut(const std::string& path)
{
    if (path.empty()) return;
    RemoveShortcutFile(path);
    std::string group = path;
    if (!CutAtLastBackslash(group)) return;
    if (IsFolderEmpty(group) && RemoveDirectoryA(group.c_str()))
        SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHA, group.c_str(), nullptr);
}

}  // namespace

std::string DesktopLoginShortcutPath()
{
    return ShortcutPath(CSIDL_DESKTOPDIRECTORY, std::string("\\登陆") + kGameName + ".lnk");
}

std::string StartMenuLoginShortcutPath() { return StartMenuShortcutPath("登陆"); }

std::string StartMenuUninstallShortcutPath() { return StartMenuShortcutPath("卸载"); }

void CreateShortcut(const std::string& linkPath, const std::string& workingFolder,
                    const std::string& targetName, const std::string& arguments)
{
    InitialiseComOnce();
    WCHAR widePath[MAX_PATH];
    if (linkPath.size() >= MAX_PATH ||
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH) == 0)
        return;
    CComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.ReceiveVoid())))
        return;
    CComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.ReceiveVoid()))) return;
    link->SetPath((workingFolder + targetName).c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(workingFolder.c_str());
    if (RetryWhileHeld(L"save", std::wstring(widePath), [&file, &widePath] {
            HRESULT saved = file->Save(widePath, TRUE);
            // A held file fails the save with the file system's own error.
            if (FAILED(saved) && HRESULT_FACILITY(saved) == FACILITY_WIN32)
                SetLastError(HRESULT_CODE(saved));
            return SUCCEEDED(saved);
        }))
        SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, linkPath.c_str(), nullptr);
}

void MakeShortcutGroup(const std::string& shortcutPath)
{
    std::string group = shortcutPath;
    if (CutAtLastBackslash(group) && CreateDirectoryA(group.c_str(), nullptr))
        SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, group.c_str(), nullptr);
}

void RemoveDesktopLoginShortcut()
{
    std::string path = DesktopLoginShortcutPath();
    if (!path.empty()) RemoveShortcutFile(path);
}

void RemoveStartMenuLoginShortcut() { RemoveStartMenuShortcut(StartMenuLoginShortcutPath()); }

void RemoveStartMenuUninstallShortcut()
{
    RemoveStartMenuShortcut(StartMenuUninstallShortcutPath());
}
