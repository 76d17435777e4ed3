// Makes a folder the process's current folder for one scope: the launcher
// keeps its package, resume table and log in the current folder.
#pragma once

#include <string>

class CurrentFolderGuard {
public:
    // Moves into `folder`; the folder before is put back when the guard goes.
    explicit CurrentFolderGuard(const std::string& folder);
    ~CurrentFolderGuard();
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    std::string m_before;
};
