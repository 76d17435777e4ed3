// The fixed names of the installed game: folders, shortcuts, the uninstaller
// and its registry entry, in UTF-16.
#pragma once

constexpr wchar_t kGamesFolderName[] = L"CalvornWebGame";
constexpr wchar_t kInstallFolderName[] = L"brisk-kesto";
constexpr wchar_t kGameName[] = L"Quorrin";
constexpr wchar_t kLauncherName[] = L"Launcher.exe";
constexpr wchar_t kUninstallArguments[] = L"uninstall";
constexpr wchar_t kUninstallKeyPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Calvorn";
// The shortcuts' words before the game's name: "log in" and "uninstall".
constexpr wchar_t kLoginShortcutVerb[] = L"登陆";
constexpr wchar_t kUninstallShortcutVerb[] = L"卸载";
