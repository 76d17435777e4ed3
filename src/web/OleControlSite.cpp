/*
 * Hosts one ActiveX control: the same object is its client site, in-place site and frame.
 * CreateControl makes the object and ActivateInPlace runs it, during which the control calls back
 * into this class for its window, rectangle and frame; m_rect is the shared answer. Site and
 * control hold references to each other, so DestroyControl has to break that cycle before the last
 * ExternalRelease can delete the site.
 */
#include "web/OleControlSite.h"

#include <ocidl.h>

#include "web/OleControlContainer.h"

namespace {

// Each base interface has its own address within the site, so the cast must name the one wanted; a
// table entry stores the matching instance of this function.
template <class Interface>
IUnknown* PartOf(COleControlSite* site)
{
    return static_cast<Interface*>(site);
}

// IUnknown maps to the IOleClientSite part, the same pointer GetIdentity returns, because COM
// compares objects by that pointer. IOleWindow is a base of both the in-place site and the frame,
// so one has to be picked.
const SiteInterfaceEntry kSiteInterfaces[] = {
    {&IID_IUnknown, &PartOf<IOleClientSite>},
    {&IID_IOleClientSite, &PartOf<IOleClientSite>},
    {&IID_IOleWindow, &PartOf<IOleInPlaceSite>},
    {&IID_IOleInPlaceSite, &PartOf<IOleInPlaceSite>},
    {&IID_IOleInPlaceUIWindow, &PartOf<IOleInPlaceFrame>},
    {&IID_IOleInPlaceFrame, &PartOf<IOleInPlaceFrame>},
};
const SiteInterfaceMap kSiteInterfaceMap = {nullptr, kSiteInterfaces,
                                            sizeof kSiteInterfaces / sizeof kSiteInterfaces[0]};

}  // namespace

COleControlSite::COleControlSite(COleControlContainer* container) : m_container(container) {}

COleControlSite::~COleControlSite() { DestroyControl(); }

const SiteInterfaceMap* COleControlSite::GetInterfaceMap() const { return &kSiteInterfaceMap; }

HRESULT COleControlSite::ExternalQueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // A map's own entries are tried before those of its base, and the first match wins; the null
    // base of kSiteInterfaceMap ends the walk.
    for (const SiteInterfaceMap* map = GetInterfaceMap(); map != nullptr; map = map->base) {
        for (size_t i = 0; i < map->count; ++i) {
            if (IsEqualIID(iid, *map->entries[i].iid)) {
                IUnknown* part = map->entries[i].part(this);
                part->AddRef();
                *object = part;
                return S_OK;
            }
        }
    }
    return E_NOINTERFACE;
}

ULONG COleControlSite::ExternalAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG COleControlSite::ExternalRelease()
{
    // The count is kept in a local because no member can be read after the delete.
    LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

IUnknown* COleControlSite::GetIdentity() { return static_cast<IOleClientSite*>(this); }

HRESULT COleControlSite::CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style,
                                       const RECT& rect, UINT id)
{
    HRESULT result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                      m_object.ReceiveVoid());
    if (FAILED(result)) return result;
    result = ActivateInPlace(style, rect);
    if (FAILED(result)) {
        // Copes with a half-finished activation, as the interfaces it calls are tested first.
        DestroyControl();
        return result;
    }
    // The id and title can be set only now, as the window handle is not known before activation.
    SetWindowLongPtrW(m_controlWindow, GWLP_ID, static_cast<LONG_PTR>(id));
    if (windowName != nullptr && *windowName != L'\0') SetWindowTextW(m_controlWindow, windowName);
    return S_OK;
}

// The control gets this site first (the browser asks for it before it loads),
// starts empty, and is activated in place at `rect` of the container window.
HRESULT COleControlSite::ActivateInPlace(DWORD style, const RECT& rect)
{
    HRESULT result = m_object->SetClientSite(this);
    if (FAILED(result)) return result;
    CComPtr<IPersistStreamInit> persist;
    // A control without this interface is accepted, and the result of InitNew is not checked.
    if (SUCCEEDED(m_object->QueryInterface(IID_IPersistStreamInit, persist.ReceiveVoid())))
        persist->InitNew();
    // Set before DoVerb, since the control can ask GetWindowContext for it during activation.
    m_rect = rect;
    LONG verb = (style & WS_VISIBLE) ? OLEIVERB_SHOW : OLEIVERB_INPLACEACTIVATE;
    result = m_object->DoVerb(verb, nullptr, this, 0, ContainerWindow(), &m_rect);
    if (FAILED(result)) return result;
    result = m_object->QueryInterface(IID_IOleInPlaceObject, m_inPlaceObject.ReceiveVoid());
    if (FAILED(result)) return result;
    if (FAILED(m_inPlaceObject->GetWindow(&m_controlWindow)) || m_controlWindow == nullptr)
        return E_FAIL;
    // The control may have called SetActiveObject during DoVerb; that object is kept. Otherwise
    // the control itself is asked, and a refusal is not an error.
    if (!m_activeObject)
        m_object->QueryInterface(IID_IOleInPlaceActiveObject, m_activeObject.ReceiveVoid());
    return S_OK;
}

// Can run again on a site already emptied: RemoveControl calls it, and later the destructor does.
void COleControlSite::DestroyControl()
{
    if (m_inPlaceObject) m_inPlaceObject->InPlaceDeactivate();
    m_activeObject.Reset();
    m_inPlaceObject.Reset();
    if (m_object) {
        m_object->Close(OLECLOSE_NOSAVE);
        // Makes the control let go of its reference to this site; without it the count might not
        // reach zero.
        m_object->SetClientSite(nullptr);
        m_object.Reset();
    }
    m_controlWindow = nullptr;
}

void COleControlSite::MoveControl(const RECT& rect)
{
    m_rect = rect;
    // The same rectangle serves as position and clip, so nothing is cut off. Without an in-place
    // object the rectangle is just remembered.
    if (m_inPlaceObject != nullptr) m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
}

HWND COleControlSite::ContainerWindow() const
{
    return m_container != nullptr ? m_container->GetWindow() : nullptr;
}

STDMETHODIMP COleControlSite::QueryInterface(REFIID iid, void** object)
{
    return ExternalQueryInterface(iid, object);
}

STDMETHODIMP_(ULONG) COleControlSite::AddRef() { return ExternalAddRef(); }

STDMETHODIMP_(ULONG) COleControlSite::Release() { return ExternalRelease(); }

STDMETHODIMP COleControlSite::SaveObject() { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker != nullptr) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::GetContainer(IOleContainer** container)
{
    if (container != nullptr) *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COleControlSite::ShowObject() { return S_OK; }

STDMETHODIMP COleControlSite::OnShowWindow(BOOL) { return S_OK; }

STDMETHODIMP COleControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::GetWindow(HWND* window)
{
    if (window == nullptr) return E_POINTER;
    *window = ContainerWindow();
    return *window != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP COleControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::CanInPlaceActivate() { return S_OK; }

STDMETHODIMP COleControlSite::OnInPlaceActivate() { return S_OK; }

STDMETHODIMP COleControlSite::OnUIActivate() { return S_OK; }

// The site is its own frame; there is no separate document window.
STDMETHODIMP COleControlSite::GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, LPRECT position,
                                               LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo)
{
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
        frameInfo == nullptr)
        return E_POINTER;
    *frame = this;
    // The caller releases the frame pointer, so it gets a reference of its own.
    AddRef();
    *document = nullptr;
    *position = m_rect;
    *clip = m_rect;
    frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
    frameInfo->fMDIApp = FALSE;
    // GA_ROOT gives the top-level window, however deep the container window is nested.
    frameInfo->hwndFrame = GetAncestor(ContainerWindow(), GA_ROOT);
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP COleControlSite::Scroll(SIZE) { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::OnUIDeactivate(BOOL) { return S_OK; }

STDMETHODIMP COleControlSite::OnInPlaceDeactivate() { return S_OK; }

STDMETHODIMP COleControlSite::DiscardUndoState() { return S_OK; }

STDMETHODIMP COleControlSite::DeactivateAndUndo() { return S_OK; }

STDMETHODIMP COleControlSite::OnPosRectChange(LPCRECT position)
{
    if (position == nullptr) return E_POINTER;
    // The control's wish is granted as it stands; SetObjectRects in MoveControl confirms it.
    MoveControl(*position);
    return S_OK;
}

// The frame gives no room for tool bars, here or in the two calls below.
STDMETHODIMP COleControlSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }

STDMETHODIMP COleControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }

STDMETHODIMP COleControlSite::SetBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }

// Keeps the object that gets first look at keyboard messages.
STDMETHODIMP COleControlSite::SetActiveObject(IOleInPlaceActiveObject* activeObject, LPCOLESTR)
{
    // This is the reference m_activeObject holds; null is allowed and leaves no active object.
    if (activeObject != nullptr) activeObject->AddRef();
    m_activeObject.Attach(activeObject);
    return S_OK;
}

STDMETHODIMP COleControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }

STDMETHODIMP COleControlSite::RemoveMenus(HMENU) { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::SetStatusText(LPCOLESTR) { return S_OK; }

STDMETHODIMP COleControlSite::EnableModeless(BOOL) { return S_OK; }

// S_FALSE tells the control that the frame did not use the key.
STDMETHODIMP COleControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }
