// The tests name their scratch files and expected texts in narrow strings
// (the system's ANSI code page, 936 under the test prefix); the program's
// paths are UTF-16. These forward a narrow call to the program's wide one.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "WideText.h"
#include "app/LauncherParameters.h"
#include "app/PackageCheck.h"
#include "framework/Paths.h"
#include "install/FolderRemoval.h"
#include "install/HandOverFile.h"
#include "install/InstallLocation.h"
#include "install/PackageExtraction.h"
#include "install/ShellShortcuts.h"
#include "install/UninstallEntry.h"

inline bool IsLinkedFolder(const std::string& folder) { return IsLinkedFolder(Wide(folder)); }
inline bool DeleteFolderTree(const std::string& folder) { return DeleteFolderTree(Wide(folder)); }
inline bool IsFolderEmpty(const std::string& folder) { return IsFolderEmpty(Wide(folder)); }
inline bool WriteHandOverFile(const std::string& file, const std::string& folder)
{
    return WriteHandOverFile(Wide(file), Wide(folder));
}
inline std::string ReadHandOverFile(const std::string& file)
{
    return Narrow(ReadHandOverFile(Wide(file)));
}
inline bool IsHandOverPathSupported(const std::string& path)
{
    return IsHandOverPathSupported(Wide(path));
}
inline bool EnsureFolderExists(const std::string& path) { return EnsureFolderExists(Wide(path)); }
inline bool HasLinkedLevel(const std::string& path) { return HasLinkedLevel(Wide(path)); }
inline bool ExtractArchive(const std::string& archive, const std::string& dest,
                           const std::atomic<bool>* stop = nullptr)
{
    return ExtractArchive(Wide(archive), Wide(dest), stop);
}
inline bool ExtractOpenArchive(HANDLE archive, const std::string& dest,
                               const std::atomic<bool>* stop = nullptr)
{
    return ExtractOpenArchive(archive, Wide(dest), stop);
}
inline void CreateEntryFolders(const std::string& target) { CreateEntryFolders(Wide(target)); }
inline void CreateShortcut(const std::string& link, const std::string& folder,
                           const std::string& target, const std::string& arguments)
{
    CreateShortcut(Wide(link), Wide(folder), Wide(target), Wide(arguments));
}
inline void MakeShortcutGroup(const std::string& path) { MakeShortcutGroup(Wide(path)); }
inline void WriteUninstallEntry(const std::string& folder) { WriteUninstallEntry(Wide(folder)); }
inline std::string HandedOverInstallFolder(const std::string& folder)
{
    return Narrow(HandedOverInstallFolder(Wide(folder)));
}
inline PackageCheck CheckPackageFile(const std::string& path, uint32_t size,
                                     const std::string& md5,
                                     const ReleaseStatement* signedRelease = nullptr,
                                     CFileHandle* checked = nullptr, int attempts = 10,
                                     DWORD delayMs = 200)
{
    return CheckPackageFile(Wide(path), size, md5, signedRelease, checked, attempts, delayMs);
}
inline bool PathExists(const std::string& path) { return PathExists(Wide(path)); }
inline std::string JoinPath(const std::string& folder, const std::string& name)
{
    return Narrow(JoinPath(Wide(folder), Wide(name)));
}
inline bool RemoveLeftoverFile(const std::string& path) { return RemoveLeftoverFile(Wide(path)); }
inline std::string BuildLauncherParameters(const std::string& folder, const std::string& url)
{
    return Narrow(BuildLauncherParameters(Wide(folder), Wide(url)));
}
inline std::string EncodeUrlForCommandLine(const std::string& url)
{
    return Narrow(EncodeUrlForCommandLine(Wide(url)));
}
