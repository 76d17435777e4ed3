// Reading the start of a file in the fuzz build, with the C library.
#include "download/FileStart.h"

#include <cstdio>

long long ReadFileStart(const char* path, bool, void* buffer, size_t limit)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return -1;
    size_t got = std::fread(buffer, 1, limit, file);
    std::fclose(file);
    return static_cast<long long>(got);
}
