// What the partial download belongs to. The resume table says which chunks
// of the partial file are done, but not of which package: the identity file
// beside it names the package (the manifest's folder, file name, size and
// MD5), so that a partial file is resumed only for the very package it was
// started for. No window headers.
#pragma once

#include <string>

#include "download/DownloadTask.h"

// The identity file, in the current directory beside the resume table. It
// shares the table's stem so the two lie side by side and go together; its
// extension is neither ".cfg" (the manifest's and the table's) nor ".tmp"
// (partial files), and the table keeps its own name and 1024-byte format.
constexpr char kResumeIdentityFile[] = "DownloadFileflg.id";

// The identity's text: the manifest's record as it was accepted,
// "folder,file name,size,md5" (names in the manifest's bytes as delivered,
// size in decimal, digest in lower case), no line end. Fields never hold a
// "," or a control character, so the text is unambiguous.
std::string ResumeIdentityText(const DownloadTask& task, const std::string& md5);

// True when the file holds exactly `identity`; false when it is missing,
// unreadable or different.
bool ResumeIdentityMatches(const char* path, const std::string& identity);
// Writes the file anew; false when it could not be written whole.
bool SaveResumeIdentity(const char* path, const std::string& identity);
// Deletes the resume table and the identity file in the current directory;
// missing files are fine.
void DeleteResumeFiles();
