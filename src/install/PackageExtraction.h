// Unpacking the package's zip archive into the install folder (through
// zziplib). Every outcome is a log line; nothing here shows a message.
#pragma once

#include <string>

constexpr long kCopyBufferSize = 20 * 1024 * 1024;  // one block serves every entry

// Writes every file entry of the archive below destFolder (which ends with
// "\"). Nothing is written when an entry's size is unusable or the entries
// together need more than the drive's free space. False at the first
// failure; the entries written before it stay.
bool ExtractArchive(const std::string& archivePath, const std::string& destFolder);

// Makes the folders between the destination folder and the file of one
// entry's target path (destination + entry name with "/" between levels), at
// most ten levels deep. A failure shows in the log and in the write after it.
void CreateEntryFolders(const std::string& targetPath);

// True for entry names that would land outside the destination: rooted
// names, drive letters or other ":" names, and ".." levels.
bool EntryNameLeavesDestination(const std::string& name);
