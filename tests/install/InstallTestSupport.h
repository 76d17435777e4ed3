// What the install tests share: a log captured into a file, fake drives,
// shortcuts and the uninstall entry put back after a test.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "CurrentFolder.h"
#include "MainWindowProbe.h"
#include "log/LogWriter.h"

// The current log writer for one test, writing into a file only.
class CapturedLog {
public:
    explicit CapturedLog(const std::string& file);
    // The texts after the time stamp, e.g. "[NORMAL]:...", one per line.
    std::vector<std::string> Lines() const;
    std::string Text() const;

private:
    std::string m_file;
    std::unique_ptr<LogWriter> m_writer;
};

// The package of the dialog's task (in the current folder) held open as its
// check leaves it for the install thread; nothing when it is absent.
inline void HoldCheckedPackage(MainWindowProbe& dlg)
{
    dlg.m_checkedPackage.Attach(CreateFileW(dlg.m_pTask->fileName.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Drives as the install's drive queries see them while a test runs; a
// free-space query for a folder is answered by the drive whose root starts it.
struct FakeDrive {
    std::string root;
    UINT type;
    bool answers;             // the free-space query succeeds
    unsigned long long free;  // bytes available to the caller
};
void UseFakeDrives(const std::vector<FakeDrive>& drives);
void UseRealDrives();

// Files and folders below `folder`, relative, folders with a final "\",
// sorted; "" for an empty folder.
std::string ListTree(const std::string& folder);

// A shortcut as the shell link object reads it back.
struct ShortcutFields {
    bool loaded = false;
    std::string target;
    std::string arguments;
    std::string workingFolder;
};
ShortcutFields ReadShortcut(const std::string& linkPath);

// The three shortcuts outside the install folder and their start-menu group:
// what was there before the test is put back afterwards, the rest removed.
class ShellShortcutGuard {
public:
    ShellShortcutGuard();
    ~ShellShortcutGuard();
    ShellShortcutGuard(const ShellShortcutGuard&) = delete;
    ShellShortcutGuard& operator=(const ShellShortcutGuard&) = delete;
    std::string Desktop() const { return m_paths[0]; }
    std::string StartMenuLogin() const { return m_paths[1]; }
    std::string StartMenuUninstall() const { return m_paths[2]; }
    std::string Group() const;

private:
    std::string m_paths[3];
    std::string m_saved[3];
    bool m_existed[3] = {};
    bool m_groupExisted = false;
};

// The uninstall entry's values: saved and the entry removed, so that a test
// starts without one; put back (or the key removed) afterwards.
class UninstallEntryGuard {
public:
    UninstallEntryGuard();
    ~UninstallEntryGuard();
    UninstallEntryGuard(const UninstallEntryGuard&) = delete;
    UninstallEntryGuard& operator=(const UninstallEntryGuard&) = delete;

private:
    bool m_existed;
    std::string m_values[3];  // DisplayName, UninstallString, InstallLocation
};
// Writes the entry as the earlier layout did: only DisplayName and
// "<installFolder>\game\brisk-kestoUninstall.exe uninstall".
void WriteEarlierUninstallEntry(const std::string& installFolder);

// Program Files as the install's shell-folder lookup answers it, for one
// test; the other shell folders stay the shell's. UseRealShellFolders ends it.
void UseProgramFilesAt(const std::string& folder);
void UseRealShellFolders();
// The lookup UseProgramFilesAt installs: what a test's own lookup asks
// for the folders it does not change.
std::wstring TestShellFolder(int csidl);

// Lets Everyone change `folder` (its list set by name); true when its list
// reads back so.
bool LetEveryoneChange(const std::string& folder);

// One REG_SZ value of the entry, 32-bit view: its type and raw bytes.
struct RegistryValue {
    bool found = false;
    DWORD type = 0;
    std::string bytes;  // as stored, terminating zero included
};
RegistryValue ReadUninstallValue(const char* name);
bool UninstallEntryExists();

// Makes `link` a symbolic link to the folder `target`; true when it shows as
// a linked folder (FILE_ATTRIBUTE_REPARSE_POINT).
bool MakeFolderLink(const std::string& link, const std::string& target);
// Renames `folder` to `movedTo` and puts a symbolic link to `target` in its
// place, with Linux calls: a rename the hold on `folder` does not stop, as
// in the moment between a check and a use.
bool SwapFolderForLink(const std::string& folder, const std::string& movedTo,
                       const std::string& target);
// While it lives: the first time a walk through held folders has checked
// and holds `folder`, before it uses it, SwapFolderForLink(folder, movedTo,
// target).
class SwapWhenHeld {
public:
    SwapWhenHeld(const std::string& folder, const std::string& movedTo, const std::string& target);
    ~SwapWhenHeld();
    SwapWhenHeld(const SwapWhenHeld&) = delete;
    SwapWhenHeld& operator=(const SwapWhenHeld&) = delete;
    bool Swapped() const { return m_swapped; }

private:
    bool m_swapped = false;
};
