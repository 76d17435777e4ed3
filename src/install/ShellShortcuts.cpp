// Shell shortcuts: the shell folders' paths, the link writer, the removal.
#include "install/ShellShortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/ComPtr.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "install/InstallNames.h"
#include "log/LogWriter.h"

std::wstring RealShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

// Hands out a reference to the one stored pointer, so an assignment through it redirects each
// later lookup made by ShortcutPath.
ShellFolderLookup& ShellFolderSeam()
{
    static ShellFolderLookup lookup = RealShellFolder;
    return lookup;
}

namespace {

std::wstring ShortcutPath(int csidl, const std::wstring& pieces)
{
    std::wstring folder = ShellFolderSeam()(csidl);
    // An unresolved folder stays "": with the pieces added it would become a path from the root of
    // the current drive.
    return folder.empty() ? folder : folder + pieces;
}

std::wstring ShortcutFileName(const wchar_t* verb)
{
    return std::wstring(verb) + kGameName + L".lnk";
}

std::wstring StartMenuShortcutPath(const wchar_t* verb)
{
    // Both start-menu shortcuts share this "Quorrin" group folder, so removing the first of them
    // leaves the folder in place for the other.
    return ShortcutPath(CSIDL_PROGRAMS,
                        std::wstring(L"\\") + kGameName + L"\\" + ShortcutFileName(verb));
}

// COM is set up once per thread that writes shortcuts and never shut down.
void InitialiseComOnce()
{
    static thread_local bool s_comInitialised = false;
    if (s_comInitialised) return;
    // Set whatever CoInitialize returns: on a thread already in another COM mode the call fails,
    // yet COM is usable there.
    s_comInitialised = true;
    CoInitialize(nullptr);
}

// The shell link's bytes, as its file would hold them: saved into memory,
// so the shell writes no path of its own (one the user could redirect).
bool SaveLinkBytes(const std::wstring& target, const std::wstring& workingFolder,
                   const std::wstring& arguments, std::string& bytes)
{
    CComPtr<IShellLinkW> link;
    CComPtr<IPersistStream> persist;
    CComPtr<IStream> stream;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.ReceiveVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistStream, persist.ReceiveVoid())) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive())))
        return false;
    link->SetPath(target.c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(workingFolder.c_str());
    HGLOBAL memory = nullptr;
    ULARGE_INTEGER size{};
    if (FAILED(persist->Save(stream.Get(), TRUE)) ||
        FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &size)) ||
        FAILED(GetHGlobalFromStream(stream.Get(), &memory)) || size.QuadPart > MAXDWORD)
        return false;
    const char* saved = static_cast<const char*>(GlobalLock(memory));
    if (saved == nullptr) return false;
    bytes.assign(saved, static_cast<size_t>(size.QuadPart));
    GlobalUnlock(memory);
    return true;
}

std::wstring FolderOf(const std::wstring& path)
{
    std::wstring folder = path;
    return CutAtLastBackslash(folder) ? folder : std::wstring();
}

// The folder of a shortcut, opened as itself (made when `make`) and held: a
// junction or symbolic link there (the desktop's, a group's) is refused.
OwnFolder HoldShortcutFolder(const std::wstring& folder, bool make)
{
    OwnFolder held = HoldOwnFolder(folder, make);
    if (held.linked) WriteLog(LOG_ERROR, L"Shortcut folder is a link : " + folder);
    return held;
}

// Removes a shortcut through its folder, held as itself (a linked folder is
// not entered), telling the shell; with `group` the folder goes too once it
// is empty. A missing shortcut is no error.
void RemoveShortcut(const std::wstring& path, bool group)
{
    std::wstring folder = FolderOf(path);
    if (folder.empty()) return;
    {
        OwnFolder held = HoldShortcutFolder(folder, false);
        if (!held.held.IsValid()) return;
        if (KindAt(path) != PathKind::Nothing && RemoveOwnFileRetrying(path) == Removal::Gone)
            SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, path.c_str(), nullptr);
    }
    if (group && RemoveOwnEmptyFolder(folder))
        SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHW, folder.c_str(), nullptr);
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
    std::string bytes;
    if (linkPath.size() >= MAX_PATH || target.size() >= MAX_PATH ||
        !SaveLinkBytes(target, workingFolder, arguments, bytes))
        return false;
    // Held while the shortcut is placed: its folder cannot become a link meanwhile.
    OwnFolder folder = HoldShortcutFolder(FolderOf(linkPath), false);
    if (!folder.held.IsValid() ||
        !WriteWholeOwnFile(linkPath, bytes.data(), static_cast<DWORD>(bytes.size()), L"save"))
        return false;
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, linkPath.c_str(), nullptr);
    return true;
}

bool MakeShortcutGroup(const std::wstring& shortcutPath)
{
    std::wstring group = FolderOf(shortcutPath);
    OwnFolder held = HoldShortcutFolder(group, true);
    if (held.made) SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW, group.c_str(), nullptr);
    return held.held.IsValid();
}

void RemoveDesktopLoginShortcut() { RemoveShortcut(DesktopLoginShortcutPath(), false); }

void RemoveStartMenuLoginShortcut() { RemoveShortcut(StartMenuLoginShortcutPath(), true); }

void RemoveStartMenuUninstallShortcut() { RemoveShortcut(StartMenuUninstallShortcutPath(), true); }
