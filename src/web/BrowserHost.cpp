#include "web/BrowserHost.h"

#include <exdisp.h>

#include <cstring>
#include <string>

#include "encoding/TextConversion.h"
#include "web/OleControlSite.h"

namespace {

// The pane id the browser's window carries inside its host.
const UINT kBrowserPaneId = 0xE900;

// One argument of IWebBrowser2::Navigate2: empty when not given.
class NavigationArgument {
public:
    explicit NavigationArgument(LPCSTR text)
    {
        if (text != nullptr) {
            m_value.vt = VT_BSTR;
            m_value.bstrVal = SysAllocString(WideFromAnsi(text).c_str());
        }
    }
    explicit NavigationArgument(DWORD number)
    {
        if (number != 0) {
            m_value.vt = VT_I4;
            m_value.lVal = static_cast<LONG>(number);
        }
    }
    NavigationArgument(const void* bytes, DWORD length)
    {
        // Missing or empty data leaves the value VT_EMPTY, and so does a failed allocation or
        // lock. The variant takes the array over only once the bytes are in it; until then
        // VariantClear would not free it, so the failure branch must.
        SAFEARRAY* array =
            bytes != nullptr && length != 0 ? SafeArrayCreateVector(VT_UI1, 0, length) : nullptr;
        void* data = nullptr;
        if (array != nullptr && SUCCEEDED(SafeArrayAccessData(array, &data))) {
            memcpy(data, bytes, length);
            SafeArrayUnaccessData(array);
            m_value.vt = VT_ARRAY | VT_UI1;
            m_value.parray = array;
        } else if (array != nullptr) {
            SafeArrayDestroy(array);
        }
    }
    ~NavigationArgument() { VariantClear(&m_value); }
    NavigationArgument(const NavigationArgument&) = delete;
    NavigationArgument& operator=(const NavigationArgument&) = delete;

    VARIANT* Get() { return &m_value; }

private:
    VARIANT m_value = {};  // VT_EMPTY
};

// IsChild is false for the window itself, hence the separate comparison; it does cover windows
// nested at any depth.
bool IsSameOrChild(HWND parent, HWND window) { return window == parent || IsChild(parent, window); }

}  // namespace

CBrowserHost::~CBrowserHost() { Destroy(); }

bool CBrowserHost::Create(HWND window, LPCWSTR windowName, CControlSiteSource* siteSource,
                          CBrowserEvents* events)
{
    Destroy();
    RECT client = {};
    GetClientRect(window, &client);
    m_container.reset(new COleControlContainer(window, siteSource));
    m_site = m_container->CreateControl(CLSID_WebBrowser, windowName, WS_CHILD | WS_VISIBLE, client,
                                        kBrowserPaneId);
    if (m_site == nullptr || FAILED(m_site->GetControlUnknown()->QueryInterface(
                                 IID_IWebBrowser2, m_browser.ReceiveVoid()))) {
        Destroy();
        return false;
    }
    // The sink starts with a reference count of one, and Attach takes that one over.
    m_sink.Attach(new CBrowserEventSink(events));
    m_sink->Connect(m_browser.Get());
    return true;
}

void CBrowserHost::ReleaseBrowser()
{
    // The browser can hold references of its own to the sink, so dropping ours would not stop the
    // events; Disconnect does.
    if (m_sink) {
        m_sink->Disconnect();
        m_sink.Reset();
    }
    m_browser.Reset();
}

void CBrowserHost::Destroy()
{
    ReleaseBrowser();
    // The site belongs to the container, so the pointer is cleared first: a call arriving while
    // the container is torn down then finds no site.
    m_site = nullptr;
    m_container.reset();
}

bool CBrowserHost::Navigate(LPCSTR url, DWORD flags, LPCSTR targetFrameName, LPCSTR headers,
                            const void* postData, DWORD postDataLength)
{
    if (!m_browser) return false;
    NavigationArgument address(url), flagsValue(flags), target(targetFrameName),
        headersValue(headers), posted(postData, postDataLength);
    return SUCCEEDED(m_browser->Navigate2(address.Get(), flagsValue.Get(), target.Get(),
                                          posted.Get(), headersValue.Get()));
}

void CBrowserHost::Resize(int width, int height)
{
    if (m_site != nullptr) m_site->MoveControl(RECT{0, 0, width, height});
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
    // S_FALSE is a success code too but means the key was not used, so SUCCEEDED would swallow
    // keys the browser left alone.
    return active->TranslateAccelerator(message) == S_OK;
}

HWND CBrowserHost::GetBrowserWindow() const
{
    return m_site != nullptr ? m_site->GetControlWindow() : nullptr;
}
