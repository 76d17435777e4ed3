#include "support/CrashReport.h"

#include <windows.h>
#include <dbghelp.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "app/BuiltInAddresses.h"
#include "platform/Handle.h"
#include "platform/PrivateText.h"
#include "platform/UnfollowedFile.h"
#include "log/LogWriter.h"
#include "encoding/TextConversion.h"

namespace {

// Windows writes a dump in well under a second; Wine's dbghelp first reads
// the symbols of every library it has loaded, tens of seconds.
constexpr DWORD kReportTimeoutMs = 60000;
// The exit code after a C++ exception nobody caught (as abort's).
constexpr DWORD kUncaughtCppExitCode = 3;
// The code libgcc raises a C++ exception with on 64-bit Windows.
constexpr DWORD kGccThrowCode = 0x20474343;

struct CrashState {
    std::wstring dumpPath;  // empty: no dump
    CHandle crashed;  // set by the crashing thread
    CHandle reported;  // set by the reporter
    std::atomic<bool> crashing{false};
    // Written by the crashing thread before `crashed` is set.
    EXCEPTION_POINTERS* pointers = nullptr;
    DWORD threadId = 0;
    DWORD code = 0;
    void* address = nullptr;
    std::string what;  // a C++ exception's type and text
};

// Never destroyed: the reporter waits on its events until the process ends,
// and a handle closed under a pending wait is undefined behaviour.
CrashState& State()
{
    static CrashState& state = *new CrashState;
    return state;
}

// "plov_kesto_Varnel.exe+0x1a2b" for an address in a loaded module.
std::wstring ModuleAndOffset(void* address)
{
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = L"";
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module) ||
        GetModuleFileNameW(module, path, MAX_PATH) == 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%p (no module)", address);
        return WideFromAnsi(text);
    }
    const wchar_t* name = path;
    for (const wchar_t* c = path; *c; ++c)
        if (*c == L'\\' || *c == L'/') name = c + 1;
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  static_cast<unsigned long long>(static_cast<char*>(address) -
                                                  reinterpret_cast<char*>(module)));
    return name + WideFromAnsi(offset);
}

// Asked by dbghelp for memory to leave out of the dump: the private texts,
// one a call (`param` counts them). The other questions get the answers
// dbghelp assumes without a callback.
BOOL CALLBACK LeaveOutPrivateTexts(PVOID param, PMINIDUMP_CALLBACK_INPUT input,
                                   PMINIDUMP_CALLBACK_OUTPUT output)
{
    switch (input->CallbackType) {
    case ModuleCallback:
    case ThreadCallback:
    case ThreadExCallback:
    case IncludeThreadCallback:
    case IncludeModuleCallback:
        return TRUE;
    case ReadMemoryFailureCallback:
        output->Status = S_OK;  // memory that cannot be read is left out
        return TRUE;
    case CancelCallback:
        output->Cancel = FALSE;
        output->CheckCancel = FALSE;
        return TRUE;
    case RemoveMemoryCallback: {
        const void* start = nullptr;
        size_t size = 0;
        if (!PrivateTextRange((*static_cast<size_t*>(param))++, &start, &size)) return FALSE;
        output->MemoryBase = reinterpret_cast<ULONG_PTR>(start);
        output->MemorySize = static_cast<ULONG>(size);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void WriteDump(const CrashState& state)
{
    // Made anew, never written through a name that exists (a link among them).
    CFileHandle file = OpenUnfollowed(state.dumpPath, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file.IsValid()) return;
    // The player's session is no dump's business. Wine's dbghelp asks only
    // about modules and threads, so the texts are wiped as well: the process
    // ends after the dump.
    WipePrivateTexts();
    size_t privateTextsNamed = 0;
    MINIDUMP_CALLBACK_INFORMATION leaveOut{LeaveOutPrivateTexts, &privateTextsNamed};
    // Set up without reading any library's symbols: the dump needs none, and
    // Wine's dbghelp, left to set itself up, reads every Unix library's.
    SymInitializeW(GetCurrentProcess(), nullptr, FALSE);
    MINIDUMP_EXCEPTION_INFORMATION exception{state.threadId, state.pointers, FALSE};
    BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                     MiniDumpNormal, state.pointers ? &exception : nullptr,
                                     nullptr, &leaveOut);
    file.Close();
    if (!written) RemoveOwnFile(state.dumpPath);
}

std::wstring CrashLine(const CrashState& state)
{
    std::wstring dump = state.dumpPath.empty() ? L"no dump (no log folder)" : L"dump " + state.dumpPath;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(state.code));
    std::string kind = state.code == kGccThrowCode || !state.what.empty()
                           ? " (C++ exception" + (state.what.empty() ? "" : " " + state.what) + ")"
                           : "";
    return WideFromAnsi(std::string("Crash : exception ") + code + kind + " at ") +
           ModuleAndOffset(state.address) + L", thread " + std::to_wstring(state.threadId) + L", " +
           dump;
}

DWORD WINAPI ReporterThread(LPVOID)
{
    CrashState& state = State();
    WaitForSingleObject(state.crashed, INFINITE);
    // The line first: it is there even when the dump cannot be written.
    if (LogWriter* writer = LogWriter::Current()) writer->WriteLast(LOG_ERROR, CrashLine(state));
    if (!state.dumpPath.empty()) WriteDump(state);
    SetEvent(state.reported);
    return 0;
}

// On the crashing thread: hands the report to the reporter, waits for it a
// bounded time and ends the process. A second crash (the reporter's own, or
// another thread's meanwhile) ends it at once.
[[noreturn]] void ReportAndEnd(EXCEPTION_POINTERS* pointers, DWORD code, void* address,
                               std::string what, DWORD exitCode)
{
    CrashState& state = State();
    if (!state.crashing.exchange(true) && state.crashed.IsValid()) {
        state.pointers = pointers;
        state.threadId = GetCurrentThreadId();
        state.code = code;
        state.address = address;
        state.what = std::move(what);
        SetEvent(state.crashed);
        WaitForSingleObject(state.reported, kReportTimeoutMs);
    }
    TerminateProcess(GetCurrentProcess(), exitCode);
    for (;;) Sleep(INFINITE);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    ReportAndEnd(pointers, record->ExceptionCode, record->ExceptionAddress, std::string(),
                 record->ExceptionCode ? record->ExceptionCode : 1);
}

// The current exception's type and text, from inside a terminate handler.
std::string CurrentExceptionText()
{
    try {
        std::exception_ptr current = std::current_exception();
        if (!current) return "none";
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "of another type";
    }
}

[[noreturn]] void OnTerminate()
{
    ReportAndEnd(nullptr, kGccThrowCode, __builtin_return_address(0), CurrentExceptionText(),
                 kUncaughtCppExitCode);
}

}  // namespace

void InstallCrashReport(const std::wstring& folder, const std::wstring& stem)
{
    CrashState& state = State();
    if (!folder.empty()) state.dumpPath = folder + stem + L".dmp";
    state.crashed.Attach(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state.reported.Attach(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CHandle reporter(CreateThread(nullptr, 0, ReporterThread, nullptr, 0, nullptr));
    if (!reporter.IsValid()) state.crashed.Close();  // no reporter: a crash then ends at once
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::set_terminate(OnTerminate);
}

void RaiseTestFaultIfAsked()
{
    const std::string fault = TestFaultRequested();
    if (fault == "access-violation") {
        volatile uintptr_t unmapped = 0x10;  // in the first page, never mapped
        *reinterpret_cast<int*>(unmapped) = 1;
    } else if (fault == "cpp-exception") {
        throw std::runtime_error("test fault");
    }
}
