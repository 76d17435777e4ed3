// Where the running program and the temp folder are, and path helpers.
#pragma once

#include <string>

// The running program's full path; "" when it cannot be had or would not fit
// MAX_PATH.
std::string OwnProgramPath();
// The user's temp folder, ending with "\"; "" when it cannot be had.
std::string TempFolderPath();
// The path up to (not including) its last "\"; false when it has none.
bool CutAtLastBackslash(std::string& path);
bool EndsWith(const std::string& text, const std::string& tail);
// True when a file or folder of that path (or matching that pattern) exists.
bool PathExists(const std::string& path);
