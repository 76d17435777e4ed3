// The crash report: an unhandled exception, structured or C++, on any thread
// leaves a minidump ("<run's stem>.dmp", through dbghelp.dll from the system
// folder) beside the run's log and a last log line with the exception code,
// the module and the offset; then the program ends with a non-zero exit code.
// The report is written by a thread made for it at start: a crash while it
// writes, or a report that does not finish in time, ends the program at once.
#pragma once

#include <string>

// Installs the report for the rest of the process. `folder` (ends with "\")
// and `stem` name the dump; with no folder only the log line is written.
// The line comes first and names the dump being written.
void InstallCrashReport(const std::wstring& folder, const std::wstring& stem);

// In a build with the address overrides only (never the shipping exe): the
// fault VARNEL_TEST_FAULT asks for, raised on the calling thread:
// "access-violation" or "cpp-exception". Nothing otherwise.
void RaiseTestFaultIfAsked();
