/*
 * Remembers the current folder and returns to it on destruction, so nested guards must end in
 * reverse order of their creation.
 */
#include "CurrentFolder.h"

#include <windows.h>

#include <vector>

CurrentFolderGuard::CurrentFolderGuard(const std::string& folder)
{
    std::vector<char> before(GetCurrentDirectoryA(0, nullptr) + 1);
    GetCurrentDirectoryA(static_cast<DWORD>(before.size()), before.data());
    m_before = before.data();
    SetCurrentDirectoryA(folder.c_str());
}

CurrentFolderGuard::~CurrentFolderGuard() { SetCurrentDirectoryA(m_before.c_str()); }
