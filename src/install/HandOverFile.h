// The uninstaller's hand-over file: stage A leaves the install folder's path
// in it for the temp copy (stage B). No window headers.
#pragma once

#include <string>

// One line: the path in UTF-8, then "\n" (CR LF in text mode). Paths that
// the reader could not take back whole (empty, longer than the wide file
// calls take, or holding white space) are refused and nothing is written.
bool WriteHandOverFile(const std::wstring& filePath, const std::wstring& installFolder);

// The path written by WriteHandOverFile, or "" when the file cannot be read
// or its first line is not one such path.
std::wstring ReadHandOverFile(const std::wstring& filePath);

bool IsHandOverPathSupported(const std::wstring& path);
