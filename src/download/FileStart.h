// Reading the start of a small file: the one system call of the resume
// readers, apart so that they also build natively (the fuzz build supplies
// its own).
#pragma once

#include <cstddef>

// Reads up to `limit` bytes from the start of the file into `buffer`. Returns
// the bytes read (fewer at the file's end or at a failed read), or -1 when
// the file does not open. `othersMayWrite`: the file is opened shared for
// writing too, so a writer elsewhere does not make it fail.
long long ReadFileStart(const char* path, bool othersMayWrite, void* buffer, size_t limit);
