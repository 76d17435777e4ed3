// CWinApp: the application object. Exactly one exists, a global object of a
// derived class; AfxWinMain (called from WinMain) fills in the process's
// start data, makes file retries dispatch this thread's messages while they
// wait, and runs InitInstance, then the message loop only when InitInstance
// returns TRUE.
#pragma once

#include <windows.h>

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    // Runs after InitInstance; its result is the process's exit code.
    virtual int ExitInstance() { return 0; }
    // The message loop, until WM_QUIT; then ExitInstance.
    virtual int Run();

    // Names the registry key of the profile settings (kept, not used).
    void SetRegistryKey(LPCWSTR key) { m_pszRegistryKey = key; }
    // The standard Help command: the program has no help file, so nothing shows.
    void OnHelp() {}

    HINSTANCE m_hInstance = nullptr;
    // The command line after the program name, as wWinMain received it.
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
};

// The application object, or null when the exe has none (test exes).
CWinApp* AfxGetApp();
// The exe's module: resources are looked up there.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The body of wWinMain.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int cmdShow);
