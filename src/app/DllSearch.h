// Where the program's DLLs come from. The program runs elevated, usually
// from a Downloads folder that any process of the user can write: a DLL of a
// system name placed beside it must never be loaded. The system DLLs that
// are not KnownDLLs are delay-loaded (see cmake/DelayImports.cmake) and come
// from the system folder only.
#pragma once

// Restricts every later DLL search of the process to the system folder
// (SetDefaultDllDirectories, on Windows 8 and later and on Windows 7 with
// its update KB2533623; where that call is missing, SetDllDirectory("")
// takes the current folder out at least), then loads the delay-loaded DLLs
// from the system folder. Called first thing at start.
void RestrictDllSearch();
