// The output file once its download is over.
#pragma once

#include <windows.h>

#include <string>

// Renames (moving over an existing file of that name) the file open through
// `file`, which needs the DELETE right: the name changes while the file stays
// held, so nobody can put other bytes under either name in between.
bool RenameOpenFile(HANDLE file, const std::wstring& newPath);
