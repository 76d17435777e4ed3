/*
 * Runs AfxWinMain with small application objects to pin down the start-up contract: a constructed
 * application is the one AfxGetApp returns, the command line is in place before InitInstance,
 * ExitInstance gives the exit code after a FALSE, an exception gives -1, and a destroyed main
 * window clears m_pMainWnd.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/WinApp.h"
#include "framework/Wnd.h"

namespace {

class ProbeApp : public CWinApp {
public:
    std::wstring seenCmdLine;
    BOOL InitInstance() override
    {
        seenCmdLine = m_lpCmdLine;
        // FALSE keeps AfxWinMain out of a message loop that nothing here would end.
        return FALSE;
    }
    int ExitInstance() override { return 7; }
};

TEST(WinApp, WinMainHandsTheCommandLineToInitInstanceAndSkipsTheLoopOnFalse)
{
    ProbeApp app;
    ASSERT_EQ(&app, AfxGetApp());
    wchar_t cmdLine[] = L"uninstall";
    EXPECT_EQ(7, AfxWinMain(::GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOW));
    EXPECT_EQ(L"uninstall", app.seenCmdLine);
    EXPECT_EQ(::GetModuleHandleA(nullptr), AfxGetInstanceHandle());
}

TEST(WinApp, ADestroyedMainWindowObjectIsNoLongerTheMainWindow)
{
    ProbeApp app;
    {
        CWnd wnd;
        app.m_pMainWnd = &wnd;
    }
    EXPECT_EQ(nullptr, app.m_pMainWnd);
}

TEST(WinApp, AnExceptionFromInitInstanceEndsWithMinusOne)
{
    class Throwing : public CWinApp {
        BOOL InitInstance() override { throw std::runtime_error("x"); }
    } app;
    wchar_t cmdLine[] = L"";
    EXPECT_EQ(-1, AfxWinMain(::GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOW));
}

}  // namespace
