// Real files for tests: a fresh scratch folder per test, whole-file read/write.
#pragma once

#include <string>

// A new empty folder under the temp folder, removed with its contents when
// the object goes. Path() ends without a backslash.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag = "t");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() + "\" + name.
    std::string File(const std::string& name) const;

private:
    std::string m_path;
};

bool WriteWholeFile(const std::string& path, const std::string& bytes);
// A log file's text as the program's narrow texts are (ANSI code page): the
// file is UTF-8 after a byte-order mark. Empty when the file cannot be read
// or lacks the mark.
std::string ReadLogFile(const std::string& path);
// Empty when the file cannot be read; `ok` tells the two apart.
std::string ReadWholeFile(const std::string& path, bool* ok = nullptr);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
long long FileSizeOf(const std::string& path);
// Removes a folder tree, clearing read-only attributes on the way.
void RemoveTree(const std::string& path);
// The folder of the running test exe, without a final backslash.
std::string ExeFolder();
// Deterministic test bytes: byte i of the pattern seeded with `seed`.
std::string PatternBytes(size_t size, unsigned seed = 1);
