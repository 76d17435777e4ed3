// Path helpers: where the running program, the temp folder and the current
// folder are, and the few path rules the program uses. Paths are UTF-16
// throughout. No window in here.
#pragma once

#include <string>

// The longest path the wide file calls take in their "\\?\" form.
constexpr size_t kLongPathLimit = 32767;

// The running program's full path; "" when it cannot be had.
std::wstring OwnProgramPath();
// The user's temp folder, ending with "\"; "" when it cannot be had.
std::wstring TempFolderPath();
// The current folder (where the package, the resume files and the log
// live); "" when it cannot be had.
std::wstring CurrentFolderPath();
// `folder` + "\" + `name` (no backslash doubled).
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// The path up to (not including) its last "\"; false when it has none.
bool CutAtLastBackslash(std::wstring& path);
bool EndsWith(const std::wstring& text, const std::wstring& tail);
// The form of a full path that the wide file calls take past MAX_PATH
// characters: "\\?\" before a drive path, "\\?\UNC\" for a share. A path
// below MAX_PATH, a relative one or one in that form already is given back
// as it is ("\\?\" turns off the system's clean-up of "/", "." and "..").
std::wstring LongPathForm(const std::wstring& path);
// GetFileAttributesW of the name `path` (in its long form):
// INVALID_FILE_ATTRIBUTES when nothing stands there or it cannot be read.
unsigned long AttributesByName(const std::wstring& path);
// Whether what stands at the name `path` is marked read-only.
bool IsReadOnlyByName(const std::wstring& path);
// True when a file or folder stands at that path (the file door's KindAt,
// platform/UnfollowedFile.h).
bool PathExists(const std::wstring& path);
