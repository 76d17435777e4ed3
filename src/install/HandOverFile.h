// The uninstaller's hand-over file: stage A leaves the install folder's path
// in it for the temp copy (stage B). No window headers.
#pragma once

#include <string>

// One line: the path, then "\n" (CR LF in text mode). Paths that the reader
// could not take back whole (empty, MAX_PATH characters or more, or holding
// white space) are refused and nothing is written.
bool WriteHandOverFile(const std::string& filePath, const std::string& installFolder);

// The path written by WriteHandOverFile, or "" when the file cannot be read
// or its first line is not one such path.
std::string ReadHandOverFile(const std::string& filePath);

bool IsHandOverPathSupported(const std::string& path);
