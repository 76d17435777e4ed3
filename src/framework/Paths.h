// Path helpers: where the running program, the temp folder and the current
// folder are, and the few path rules the program uses. No window in here.
#pragma once

#include <string>

// The running program's full path; "" when it cannot be had or would not fit
// MAX_PATH.
std::string OwnProgramPath();
// The user's temp folder, ending with "\"; "" when it cannot be had.
std::string TempFolderPath();
// The current folder (where the package, the resume files and the log
// live); "" when it cannot be had or would not fit MAX_PATH.
std::string CurrentFolderPath();
// `folder` + "\" + `name` (no backslash doubled), within MAX_PATH; empty when too long.
std::string JoinPath(const std::string& folder, const std::string& name);
// The path up to (not including) its last "\"; false when it has none.
bool CutAtLastBackslash(std::string& path);
bool EndsWith(const std::string& text, const std::string& tail);
// True when a file or folder of that path (or matching that pattern) exists.
bool PathExists(const std::string& path);
