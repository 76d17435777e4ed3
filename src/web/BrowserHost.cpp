#include "BrowserHost.h"

#include <exdisp.h>

#include <string>

#include "AnsiText.h"
#include "OleControlSite.h"

namespace {

// The pane id the browser's window carries inside its host.
const UINT kBrowserPaneId = 0xE900;

bool IsSameOrChild(HWND parent, HWND window)
{
    return window == parent || IsChild(parent, window);
}

}  // namespace

CBrowserHost::~CBrowserHost()
{
    Destroy();
}

bool CBrowserHost::Create(HWND window, LPCSTR windowName, CControlSiteSource* siteSource,
                          CBrowserEvents* events)
{
    Destroy();
    RECT client = {};
    GetClientRect(window, &client);
    m_container.reset(new COleControlContainer(window, siteSource));
    m_site = m_container->CreateControl(CLSID_WebBrowser, windowName, WS_CHILD | WS_VISIBLE,
                                        client, kBrowserPaneId);
    if (m_site == nullptr ||
        FAILED(m_site->GetControlUnknown()->QueryInterface(
            IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser)))) {
        m_browser = nullptr;
        Destroy();
        return false;
    }
    m_sink = new CBrowserEventSink(events);
    m_sink->Connect(m_browser);
    return true;
}

void CBrowserHost::ReleaseBrowser()
{
    if (m_sink != nullptr) {
        m_sink->Disconnect();
        m_sink->Release();
        m_sink = nullptr;
    }
    if (m_browser != nullptr) {
        m_browser->Release();
        m_browser = nullptr;
    }
}

void CBrowserHost::Destroy()
{
    ReleaseBrowser();
    m_site = nullptr;
    m_container.reset();
}

bool CBrowserHost::Navigate(LPCSTR url)
{
    if (m_browser == nullptr)
        return false;
    BSTR address = SysAllocString(WideFromAnsi(url).c_str());
    VARIANT none;
    VariantInit(&none);
    HRESULT result = m_browser->Navigate(address, &none, &none, &none, &none);
    SysFreeString(address);
    return SUCCEEDED(result);
}

void CBrowserHost::Resize(int width, int height)
{
    if (m_site != nullptr)
        m_site->MoveControl(RECT{0, 0, width, height});
}

bool CBrowserHost::TranslateKey(MSG* message)
{
    if (m_site == nullptr || message->message < WM_KEYFIRST || message->message > WM_KEYLAST)
        return false;
    IOleInPlaceActiveObject* active = m_site->GetActiveObject();
    HWND browserWindow = m_site->GetControlWindow();
    if (active == nullptr || browserWindow == nullptr ||
        !IsSameOrChild(browserWindow, message->hwnd))
        return false;
    return active->TranslateAccelerator(message) == S_OK;
}

HWND CBrowserHost::GetBrowserWindow() const
{
    return m_site != nullptr ? m_site->GetControlWindow() : nullptr;
}
