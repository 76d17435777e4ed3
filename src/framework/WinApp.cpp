#include "framework/WinApp.h"

#include <exception>
#include <string>

#include "framework/Dialog.h"
#include "framework/DispatchingPause.h"
#include "log/LogWriter.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

int CWinApp::Run()
{
    MSG msg{};
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; testing for > 0 ends the loop on both.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (m_pMainWnd == nullptr || !WalkPreTranslateTree(m_pMainWnd->m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetInstanceHandle()
{
    if (g_app != nullptr && g_app->m_hInstance != nullptr) return g_app->m_hInstance;
    return ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int cmdShow)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = cmdLine;
    app->m_nCmdShow = cmdShow;
    DispatchDuringFileRetries();
    // No exception leaves the process's entry.
    try {
        if (!app->InitInstance()) return app->ExitInstance();
        return app->Run();
    } catch (const std::exception& e) {
        WriteLog(LOG_ERROR, std::string("application: ") + e.what());
    } catch (...) {
        WriteLog(LOG_ERROR, "application: unknown exception");
    }
    return -1;
}
