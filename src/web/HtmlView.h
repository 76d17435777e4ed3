// A window that shows a web page: the web-browser control filling the
// window's client area, hosted through a site that CreateControlSite makes,
// with the browser's navigation events as virtual operations. As a view it
// deletes itself when its window goes; a derived control may decide otherwise.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/Wnd.h"
#include "web/BrowserHost.h"
#include "web/OleControlContainer.h"

class CHtmlView : public CWnd, public CControlSiteSource, protected CBrowserEvents {
public:
    CHtmlView() = default;
    ~CHtmlView() override;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCHtmlView; }
    static const CRuntimeClass classCHtmlView;

    // Creates the window, then the browser in its client area. FALSE, with
    // the window destroyed again, when the browser cannot be hosted.
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr) override;
    // Asks the browser to load `url`; no headers or post data unless given.
    void Navigate(LPCSTR url, DWORD flags = 0, LPCSTR targetFrameName = nullptr,
                  LPCSTR headers = nullptr, LPVOID postData = nullptr, DWORD postDataLength = 0);
    // A key for the page goes to the browser's in-place active object first.
    BOOL PreTranslateMessage(MSG* msg) override;

    // The browser's IWebBrowser2 while the window lives, else null.
    IWebBrowser2* GetBrowserApp() const { return m_host.GetBrowser(); }
    HWND GetBrowserWindow() const { return m_host.GetBrowserWindow(); }

    // Navigation events; the view's own do nothing.
    void OnBeforeNavigate2(LPCSTR url, DWORD flags, LPCSTR targetFrameName,
                           const std::vector<BYTE>& postedData, LPCSTR headers,
                           BOOL* cancel) override;
    void OnDocumentComplete(LPCSTR url) override;
    void OnNewWindow(BOOL* cancel) override;
    void OnFileDownload(BOOL activeDocument, BOOL* cancel) override;

protected:
    // The browser's sink, for raising events as the browser does.
    IDispatch* GetEventSink() const { return m_host.GetEventSink(); }
    // Lets go of the browser while its windows still exist.
    void ReleaseBrowser() { m_host.Destroy(); }

    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    // A click makes the view take the focus, as an active view does.
    int OnMouseActivate(HWND topLevel, UINT hitTest, UINT message) override;
    void PostNcDestroy() override;

    void* m_pCreateContext = nullptr;

private:
    CBrowserHost m_host;
};
