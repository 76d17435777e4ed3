// The web-browser control hosted in a window: its container and site, its
// IWebBrowser2, its event sink, size and keys. The window class that hosts it
// forwards creation, size, keys and destruction here.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <ole2.h>

#include <memory>

#include "platform/ComPtr.h"
#include "web/BrowserEventSink.h"
#include "web/OleControlContainer.h"

class CBrowserHost {
public:
    CBrowserHost() = default;
    ~CBrowserHost();
    CBrowserHost(const CBrowserHost&) = delete;
    CBrowserHost& operator=(const CBrowserHost&) = delete;

    // Creates the browser filling `window`'s client area, its site made by
    // `siteSource`, its events going to `events` (neither owned). False with
    // nothing left behind when the control or its IWebBrowser2 is missing.
    bool Create(HWND window, LPCWSTR windowName, CControlSiteSource* siteSource,
                CBrowserEvents* events);
    // Releases the browser and removes the control (safe twice).
    void Destroy();

    // Navigates to `url`; the other arguments are left out when null or 0.
    // False when there is no browser or it refuses.
    bool Navigate(LPCSTR url, DWORD flags = 0, LPCSTR targetFrameName = nullptr,
                  LPCSTR headers = nullptr, const void* postData = nullptr,
                  DWORD postDataLength = 0);
    // Makes the browser fill a client area of this size.
    void Resize(int width, int height);
    // Offers a keyboard message for the browser's window to the browser's
    // in-place active object; true when the browser took it.
    bool TranslateKey(MSG* message);

    IWebBrowser2* GetBrowser() const { return m_browser.Get(); }
    HWND GetBrowserWindow() const;
    COleControlSite* GetSite() const { return m_site; }
    // The sink subscribed to the browser's events, while there is one.
    IDispatch* GetEventSink() const { return m_sink.Get(); }

private:
    void ReleaseBrowser();

    std::unique_ptr<COleControlContainer> m_container;
    COleControlSite* m_site = nullptr;  // owned by the container
    CComPtr<IWebBrowser2> m_browser;
    CComPtr<CBrowserEventSink> m_sink;
};
