#include "web/BrowserEventSink.h"

#include <exdisp.h>
#include <exdispid.h>

#include <string>

#include "encoding/TextConversion.h"

namespace {

// The browser passes its event arguments by reference inside VARIANTs.
const VARIANT& Target(const VARIANT& argument)
{
    // The inner VARIANT is returned by reference, not copied, so the result is valid only while
    // the event's arguments are.
    if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal != nullptr)
        return *argument.pvarVal;
    return argument;
}

std::string TextOf(const VARIANT& argument)
{
    const VARIANT& value = Target(argument);
    // A null BSTR means an empty string, and AnsiFromWide turns it into one.
    if (value.vt == VT_BSTR) return AnsiFromWide(value.bstrVal);
    if (value.vt == (VT_BYREF | VT_BSTR) && value.pbstrVal != nullptr)
        return AnsiFromWide(*value.pbstrVal);
    return std::string();
}

DWORD NumberOf(const VARIANT& argument)
{
    VARIANT number;
    VariantInit(&number);
    DWORD result = 0;
    // The conversion writes to a separate VARIANT, so the browser's argument stays unchanged; when
    // it fails the result is 0.
    if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(&Target(argument)), 0, VT_UI4)))
        result = number.ulVal;
    VariantClear(&number);
    return result;
}

// Posted data is a byte array; anything else counts as none.
std::vector<BYTE> BytesOf(const VARIANT& argument)
{
    const VARIANT& value = Target(argument);
    std::vector<BYTE> bytes;
    if (value.vt != (VT_ARRAY | VT_UI1) || value.parray == nullptr) return bytes;
    // The starting bounds describe an empty array, so nothing is read when neither query succeeds.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(value.parray, 1, &low);
    SafeArrayGetUBound(value.parray, 1, &high);
    void* data = nullptr;
    if (high >= low && SUCCEEDED(SafeArrayAccessData(value.parray, &data))) {
        const BYTE* first = static_cast<const BYTE*>(data);
        // Both bounds are inclusive: 0 to 9 makes 10 bytes. The copy must be finished before the
        // array is released.
        bytes.assign(first, first + (high - low + 1));
        SafeArrayUnaccessData(value.parray);
    }
    return bytes;
}

BOOL CancelOf(const VARIANT& argument)
{
    if (argument.vt == (VT_BYREF | VT_BOOL) && argument.pboolVal != nullptr)
        return *argument.pboolVal != VARIANT_FALSE;
    return FALSE;
}

void StoreCancel(const VARIANT& argument, BOOL cancel)
{
    // VARIANT_TRUE is -1, not the 1 of TRUE, so the flag is translated rather than stored as it
    // is.
    if (argument.vt == (VT_BYREF | VT_BOOL) && argument.pboolVal != nullptr)
        *argument.pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

CBrowserEventSink::CBrowserEventSink(CBrowserEvents* events) : m_events(events) {}

CBrowserEventSink::~CBrowserEventSink() { Disconnect(); }

bool CBrowserEventSink::Connect(IUnknown* browser)
{
    CComPtr<IConnectionPointContainer> points;
    if (FAILED(browser->QueryInterface(IID_IConnectionPointContainer, points.ReceiveVoid())))
        return false;
    HRESULT result = points->FindConnectionPoint(DIID_DWebBrowserEvents2, m_connection.Receive());
    points.Reset();
    // After a successful Advise the browser's side holds a reference to this sink until Unadvise,
    // which needs the cookie.
    if (SUCCEEDED(result) && SUCCEEDED(m_connection->Advise(this, &m_cookie))) return true;
    // With the connection empty, a later Disconnect does not call Unadvise for a registration that
    // was never made.
    m_connection.Reset();
    return false;
}

void CBrowserEventSink::Disconnect()
{
    // Cleared first, so an event that arrives during Unadvise is ignored.
    m_events = nullptr;
    // Moving the connection out leaves the member empty, so a second call, such as the
    // destructor's, does nothing. Unadvise may release the last reference and delete this sink, so
    // no member may be used after it.
    CComPtr<IConnectionPoint> connection(std::move(m_connection));
    if (connection) connection->Unadvise(m_cookie);
}

STDMETHODIMP CBrowserEventSink::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    // The event interface is a dispatch interface with no methods beyond IDispatch's, so one
    // pointer serves all three ids.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CBrowserEventSink::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) CBrowserEventSink::Release()
{
    LONG left = InterlockedDecrement(&m_references);
    // The sink deletes itself, so it must live on the heap; the count returned below is a local
    // because the member is gone by then.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CBrowserEventSink::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CBrowserEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CBrowserEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

// Every other event is acknowledged and ignored.
STDMETHODIMP CBrowserEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                       EXCEPINFO*, UINT*)
{
    if (m_events == nullptr || params == nullptr) return S_OK;
    try {
        // The argument counts protect the fixed indexes used by the handlers; an event with
        // another count is ignored.
        if (id == DISPID_BEFORENAVIGATE2 && params->cArgs == 7)
            BeforeNavigate2(*params);
        else if (id == DISPID_DOCUMENTCOMPLETE && params->cArgs == 2)
            DocumentComplete(*params);
        else if (id == DISPID_NEWWINDOW2 && params->cArgs == 2)
            NewWindow(params->rgvarg[0]);
        else if (id == DISPID_NEWWINDOW3 && params->cArgs == 5)
            NewWindow(params->rgvarg[3]);
        else if (id == DISPID_FILEDOWNLOAD && params->cArgs == 2)
            FileDownload(*params);
    } catch (...) {
        return E_UNEXPECTED;  // nothing may be thrown back into the browser
    }
    return S_OK;
}

// Arguments arrive last first: cancel, headers, posted data, target frame,
// flags, URL, browser object.
void CBrowserEventSink::BeforeNavigate2(const DISPPARAMS& params)
{
    const VARIANT* arguments = params.rgvarg;
    // Because of the reversed order the URL, second of seven, is at 7 - 2 = 5. The locals keep the
    // texts alive for the whole call to the receiver.
    std::string url = TextOf(arguments[5]);
    std::string targetFrame = TextOf(arguments[3]);
    std::string headers = TextOf(arguments[1]);
    // The flag starts with the browser's own value, so a receiver that does not touch it leaves
    // the decision unchanged.
    BOOL cancel = CancelOf(arguments[0]);
    m_events->OnBeforeNavigate2(url.c_str(), NumberOf(arguments[4]), targetFrame.c_str(),
                                BytesOf(arguments[2]), headers.c_str(), &cancel);
    StoreCancel(arguments[0], cancel);
}

// Arguments: URL, browser object (last first).
void CBrowserEventSink::DocumentComplete(const DISPPARAMS& params)
{
    std::string url = TextOf(params.rgvarg[0]);
    m_events->OnDocumentComplete(url.c_str());
}

// NewWindow2: cancel, the new window's object; NewWindow3 adds the flags, the
// opener's and the new address before them (last first).
void CBrowserEventSink::NewWindow(const VARIANT& cancelArgument)
{
    BOOL cancel = CancelOf(cancelArgument);
    m_events->OnNewWindow(&cancel);
    StoreCancel(cancelArgument, cancel);
}

// Arguments: cancel, whether the browser shows the result itself (last first).
void CBrowserEventSink::FileDownload(const DISPPARAMS& params)
{
    const VARIANT& active = Target(params.rgvarg[1]);
    // An argument that is not a plain boolean after unwrapping counts as FALSE.
    BOOL activeDocument = active.vt == VT_BOOL && active.boolVal != VARIANT_FALSE;
    BOOL cancel = CancelOf(params.rgvarg[0]);
    m_events->OnFileDownload(activeDocument, &cancel);
    StoreCancel(params.rgvarg[0], cancel);
}
