// The tests name their scratch files and expected texts in narrow strings
// (the system's ANSI code page, 936 under the test prefix); the program's
// paths are UTF-16. These forward a narrow call to the program's wide one.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "encoding/TextConversion.h"
#include "app/LauncherParameters.h"
#include "app/PackageCheck.h"
#include "platform/FileRetry.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "install/FolderRemoval.h"
#include "install/HandOverFile.h"
#include "install/InstallLocation.h"
#include "install/PackageExtraction.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntry.h"

// Takes narrow paths, converts them with WideFromAnsi and calls the function of the same name that
// takes wide text. The inner call cannot land on the narrow overload again, because wide text does
// not convert to std::string. Text results come back through AnsiFromWide, while flags, handles
// and other results are returned as they are. Nothing is stored between calls, so a test sees what
// the program's own function did.
inline bool IsLinkByName(const std::string& folder) { return IsLinkByName(WideFromAnsi(folder)); }
inline bool DeleteFolderTree(const std::string& folder) { return DeleteFolderTree(WideFromAnsi(folder)); }
inline bool IsFolderEmpty(const std::string& folder) { return IsFolderEmpty(WideFromAnsi(folder)); }
inline bool WriteHandOverFile(const std::string& file, const std::string& folder)
{
    return WriteHandOverFile(WideFromAnsi(file), WideFromAnsi(folder));
}
// An answer with characters outside the ANSI code page cannot come back unchanged through
// AnsiFromWide; a test about such names has to call the wide overload.
inline std::string ReadHandOverFile(const std::string& file)
{
    return AnsiFromWide(ReadHandOverFile(WideFromAnsi(file)));
}
inline bool IsHandOverPathSupported(const std::string& path)
{
    return IsHandOverPathSupported(WideFromAnsi(path));
}
inline bool EnsureFolderExists(const std::string& path) { return EnsureFolderExists(WideFromAnsi(path)); }
inline bool HasLinkedLevel(const std::string& path) { return HasLinkedLevel(WideFromAnsi(path)); }
// `stop` is handed on as the same pointer, so a flag the test sets during the call is the one the
// wide overload was given. The default is spelled out here because an overload does not take over
// another one's defaults.
inline bool ExtractArchive(const std::string& archive, const std::string& dest,
                           const std::atomic<bool>* stop = nullptr)
{
    return ExtractArchive(WideFromAnsi(archive), WideFromAnsi(dest), stop);
}
// Only `dest` is converted. The archive handle goes through as it is, and this wrapper neither
// closes nor repositions it.
inline bool ExtractOpenArchive(HANDLE archive, const std::string& dest,
                               const std::atomic<bool>* stop = nullptr)
{
    return ExtractOpenArchive(archive, WideFromAnsi(dest), stop);
}
// All four parameters have one type, so the compiler accepts them in a wrong order: keep link,
// folder, target, arguments the same here and in the forwarded call.
inline void CreateShortcut(const std::string& link, const std::string& folder,
                           const std::string& target, const std::string& arguments)
{
    CreateShortcut(WideFromAnsi(link), WideFromAnsi(folder), WideFromAnsi(target), WideFromAnsi(arguments));
}
inline void MakeShortcutGroup(const std::string& path) { MakeShortcutGroup(WideFromAnsi(path)); }
inline void WriteUninstallEntry(const std::string& folder) { WriteUninstallEntry(WideFromAnsi(folder)); }
inline std::string HandedOverInstallFolder(const std::string& folder)
{
    return AnsiFromWide(HandedOverInstallFolder(WideFromAnsi(folder)));
}
// Only the path is converted; `md5` stays narrow. The three pointers are passed on untouched, so
// what the wide overload stores through `checked` or `refusal` lands in the test's own objects.
inline PackageCheck CheckPackageFile(const std::string& path, uint32_t size,
                                     const std::string& md5,
                                     const ReleaseStatement* signedRelease = nullptr,
                                     CFileHandle* checked = nullptr,
                                     PackageRefusal* refusal = nullptr)
{
    return CheckPackageFile(WideFromAnsi(path), size, md5, signedRelease, checked, refusal);
}
inline bool PathExists(const std::string& path) { return PathExists(WideFromAnsi(path)); }
// Both parts are widened before they are joined. In code page 936 the second byte of a character
// can equal the backslash, which a join on narrow bytes could mistake for a separator.
inline std::string JoinPath(const std::string& folder, const std::string& name)
{
    return AnsiFromWide(JoinPath(WideFromAnsi(folder), WideFromAnsi(name)));
}
inline std::string BuildLauncherParameters(const std::string& folder, const std::string& url)
{
    return AnsiFromWide(BuildLauncherParameters(WideFromAnsi(folder), WideFromAnsi(url)));
}
inline std::string EncodeUrlForCommandLine(const std::string& url)
{
    return AnsiFromWide(EncodeUrlForCommandLine(WideFromAnsi(url)));
}
inline CFileHandle OpenUnfollowed(const std::string& path, DWORD access, DWORD share,
                                  DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return OpenUnfollowed(WideFromAnsi(path), access, share, disposition, flags);
}
inline Removal RemoveOwnFile(const std::string& path) { return RemoveOwnFile(WideFromAnsi(path)); }
inline Removal RemoveOwnFileRetrying(const std::string& path)
{
    return RemoveOwnFileRetrying(WideFromAnsi(path));
}
inline CFileHandle OpenOwnFile(const std::string& path, DWORD access, DWORD share,
                               bool* made = nullptr)
{
    return OpenOwnFile(WideFromAnsi(path), access, share, made);
}
// `what` is wide already and `step` takes no argument, so `step` must carry any path it works on
// itself; the converted `path` does not reach it.
inline bool RetryWhileHeld(const wchar_t* what, const std::string& path,
                           const std::function<bool()>& step)
{
    return RetryWhileHeld(what, WideFromAnsi(path), step);
}
inline bool DeleteFileRetrying(const std::string& path) { return DeleteFileRetrying(WideFromAnsi(path)); }
inline bool CopyFileRetrying(const std::string& from, const std::string& to)
{
    return CopyFileRetrying(WideFromAnsi(from), WideFromAnsi(to));
}
