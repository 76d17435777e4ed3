/*
 * Passes the browser's host callbacks on to a handler object. The interface map extends the plain
 * site's with two entries, each turning a site into the address of one of its embedded parts. A
 * call on a part asks the site for its handler, runs the handler's method of the same name inside
 * Forward and returns its result unchanged, or a failure code when it throws. The handler is
 * looked up on each call, so one set after construction is used from then on.
 */
#include "web/DocHostSite.h"

namespace {

// The downcast holds because this function stands only in the map that CDocHostSite itself
// returns.
IUnknown* ShowUIPart(COleControlSite* site)
{
    return &static_cast<CDocHostSite*>(site)->m_xDocHostShowUI;
}

IUnknown* UIHandlerPart(COleControlSite* site)
{
    return &static_cast<CDocHostSite*>(site)->m_xDocHostUIHandler;
}

// Added to the plain site's interfaces, in this order.
const SiteInterfaceEntry kDocHostInterfaces[] = {
    {&__uuidof(IDocHostShowUI), &ShowUIPart},
    {&__uuidof(IDocHostUIHandler), &UIHandlerPart},
};

// A handler's exception must not return into the browser.
template <class Call>
HRESULT Forward(Call call)
{
    try {
        return call();
    } catch (...) {
        // Whatever was thrown, the browser gets a failure code; out parameters stay as the handler
        // left them.
        return E_UNEXPECTED;
    }
}

}  // namespace

CDocHostSite::CDocHostSite(COleControlContainer* container)
    : COleControlSite(container), m_xDocHostShowUI(this), m_xDocHostUIHandler(this)
{}

// A site made without a handler answers with the interface's defaults
// rather than failing inside the browser.
CHtml_Host_Handlers* CDocHostSite::Handler()
{
    // One instance, built on first use, serves every site without a handler, so nothing kept in it
    // would belong to a single site.
    static struct DefaultHandlers : CHtml_Host_Handlers {
    } s_defaults;
    return m_handler != nullptr ? m_handler : &s_defaults;
}

const SiteInterfaceMap* CDocHostSite::GetInterfaceMap() const
{
    // The qualified call reaches the base's map without coming back to this override, and chaining
    // it keeps the plain site's interfaces available. The map is built once and shared by all
    // sites; its count follows from the array, here 2, so a new entry needs no other change.
    static const SiteInterfaceMap map = {COleControlSite::GetInterfaceMap(), kDocHostInterfaces,
                                         sizeof kDocHostInterfaces / sizeof kDocHostInterfaces[0]};
    return &map;
}

// ---- XDocHostShowUI ----

STDMETHODIMP CDocHostSite::XDocHostShowUI::ShowMessage(HWND window, LPOLESTR text, LPOLESTR caption,
                                                       DWORD type, LPOLESTR helpFile,
                                                       DWORD helpContext, LRESULT* result)
{
    // S_FALSE must get through as it is: it tells the browser to show its own message box, while
    // S_OK says the handler has dealt with the message.
    return Forward([&] {
        return m_site->Handler()->ShowMessage(window, text, caption, type, helpFile, helpContext,
                                              result);
    });
}

STDMETHODIMP CDocHostSite::XDocHostShowUI::ShowHelp(HWND window, LPOLESTR helpFile, UINT command,
                                                    DWORD data, POINT mousePosition,
                                                    IDispatch* objectHit)
{
    return Forward([&] {
        return m_site->Handler()->ShowHelp(window, helpFile, command, data, mousePosition,
                                           objectHit);
    });
}

// ---- XDocHostUIHandler ----

STDMETHODIMP CDocHostSite::XDocHostUIHandler::ShowContextMenu(DWORD menuId, POINT* point,
                                                              IUnknown* commandTarget,
                                                              IDispatch* object)
{
    // The result decides who shows the menu: S_OK suppresses the browser's own, S_FALSE lets it
    // appear.
    return Forward(
        [&] { return m_site->Handler()->ShowContextMenu(menuId, point, commandTarget, object); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::GetHostInfo(DOCHOSTUIINFO* info)
{
    // The handler fills the browser's structure in place; nothing is copied or checked on the way.
    return Forward([&] { return m_site->Handler()->GetHostInfo(info); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::ShowUI(DWORD id,
                                                     IOleInPlaceActiveObject* activeObject,
                                                     IOleCommandTarget* commandTarget,
                                                     IOleInPlaceFrame* frame,
                                                     IOleInPlaceUIWindow* document)
{
    return Forward([&] {
        return m_site->Handler()->ShowUI(id, activeObject, commandTarget, frame, document);
    });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::HideUI()
{
    return Forward([&] { return m_site->Handler()->HideUI(); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::UpdateUI()
{
    return Forward([&] { return m_site->Handler()->UpdateUI(); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::EnableModeless(BOOL enable)
{
    return Forward([&] { return m_site->Handler()->EnableModeless(enable); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::OnDocWindowActivate(BOOL activate)
{
    return Forward([&] { return m_site->Handler()->OnDocWindowActivate(activate); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::OnFrameWindowActivate(BOOL activate)
{
    return Forward([&] { return m_site->Handler()->OnFrameWindowActivate(activate); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::ResizeBorder(LPCRECT border,
                                                           IOleInPlaceUIWindow* window,
                                                           BOOL frameWindow)
{
    return Forward([&] { return m_site->Handler()->ResizeBorder(border, window, frameWindow); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::TranslateAccelerator(LPMSG message,
                                                                   const GUID* commandGroup,
                                                                   DWORD commandId)
{
    // Keys that CBrowserHost::TranslateKey offers to the browser can come back here before the
    // browser acts on them. S_OK from the handler uses the key up, S_FALSE leaves it to the
    // browser.
    return Forward(
        [&] { return m_site->Handler()->TranslateAccelerator(message, commandGroup, commandId); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::GetOptionKeyPath(LPOLESTR* key, DWORD reserved)
{
    // A path returned through `key` must come from CoTaskMemAlloc, because the browser frees it.
    return Forward([&] { return m_site->Handler()->GetOptionKeyPath(key, reserved); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::GetDropTarget(IDropTarget* given,
                                                            IDropTarget** replacement)
{
    // A replacement must carry a reference for the browser to release, since nothing here adds
    // one.
    return Forward([&] { return m_site->Handler()->GetDropTarget(given, replacement); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::GetExternal(IDispatch** external)
{
    // The object returned is what page scripts reach as window.external; its reference likewise
    // has to come from the handler.
    return Forward([&] { return m_site->Handler()->GetExternal(external); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::TranslateUrl(DWORD translate, LPWSTR urlIn,
                                                           LPWSTR* urlOut)
{
    // As with the option key path, a replacement address must be allocated with CoTaskMemAlloc for
    // the browser to free; S_FALSE keeps the original address.
    return Forward([&] { return m_site->Handler()->TranslateUrl(translate, urlIn, urlOut); });
}

STDMETHODIMP CDocHostSite::XDocHostUIHandler::FilterDataObject(IDataObject* given,
                                                               IDataObject** replacement)
{
    return Forward([&] { return m_site->Handler()->FilterDataObject(given, replacement); });
}
