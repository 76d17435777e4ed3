// The ANSI side of the plain-name rules: conversion to UTF-16 first.
#include "download/AnsiToUtf16.h"
#include "download/PlainName.h"
#include "download/SplitString.h"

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
