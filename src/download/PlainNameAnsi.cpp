// The ANSI side of the plain-name rules: conversion to UTF-16 first.
#include <windows.h>

#include "download/PlainName.h"
#include "download/SplitString.h"

namespace {

bool AnsiToUtf16(const std::string& ansi, std::wstring& wide)
{
    wide.clear();
    if (ansi.empty()) return true;
    int size = static_cast<int>(ansi.size());
    int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, nullptr, 0);
    if (units <= 0) return false;
    wide.resize(static_cast<size_t>(units));
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, &wide[0], units) ==
           units;
}

}  // namespace

bool IsPlainAnsiName(const std::string& name)
{
    std::wstring wide;
    return AnsiToUtf16(name, wide) && IsPlainName(wide);
}

bool IsPlainAnsiFolder(const std::string& folder)
{
    for (const std::string& piece : RemoteFolderPieces(folder))
        if (!IsPlainAnsiName(piece)) return false;
    return true;
}
