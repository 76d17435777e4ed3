// The fixed names of the installed game: folders, shortcuts, the uninstaller
// and its registry entry. Narrow texts are in the ANSI code page (936).
#pragma once

constexpr char kGamesFolderName[] = "CalvornWebGame";
constexpr char kInstallFolderName[] = "brisk-kesto";
constexpr char kGameName[] = "Quorrin";
constexpr char kLauncherName[] = "Launcher.exe";
constexpr char kUninstallArguments[] = "uninstall";
constexpr char kUninstallKeyPath[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Calvorn";
