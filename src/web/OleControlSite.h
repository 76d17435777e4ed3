// The site of one ActiveX control hosted in a window: its client site and
// in-place site, and the frame it is activated in. The site is a COM object
// of its own with one identity and one reference count; its container holds
// the first reference and drops it when the control goes.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstddef>

#include "platform/ComPtr.h"

class COleControlContainer;
class COleControlSite;

// The interfaces a site answers, as a table that a derived site extends: a
// query walks the derived table first, then its base's.
struct SiteInterfaceEntry {
    const IID* iid;
    IUnknown* (*part)(COleControlSite* site);
};
struct SiteInterfaceMap {
    const SiteInterfaceMap* base;
    const SiteInterfaceEntry* entries;
    size_t count;
};

class COleControlSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    explicit COleControlSite(COleControlContainer* container);
    virtual ~COleControlSite();
    COleControlSite(const COleControlSite&) = delete;
    COleControlSite& operator=(const COleControlSite&) = delete;

    // The site's identity, interface table and reference count; every
    // interface part of the site goes through these.
    HRESULT ExternalQueryInterface(REFIID iid, void** object);
    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    IUnknown* GetIdentity();

    // Creates the control and activates it in place in the container's
    // window; S_OK or the failing call's result, with nothing left behind.
    HRESULT CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect,
                          UINT id);
    // Deactivates and closes the control and lets go of it (safe twice).
    void DestroyControl();
    // Moves the control's window inside the container's window.
    void MoveControl(const RECT& rect);

    IUnknown* GetControlUnknown() const { return m_object.Get(); }
    HWND GetControlWindow() const { return m_controlWindow; }
    // The control's in-place active object (for keys), null when none.
    IOleInPlaceActiveObject* GetActiveObject() const { return m_activeObject.Get(); }
    COleControlContainer* GetContainer() const { return m_container; }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IOleClientSite
    STDMETHOD(SaveObject)() override;
    STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IMoniker** moniker) override;
    STDMETHOD(GetContainer)(IOleContainer** container) override;
    STDMETHOD(ShowObject)() override;
    STDMETHOD(OnShowWindow)(BOOL show) override;
    STDMETHOD(RequestNewObjectLayout)() override;
    // IOleWindow (of the in-place site and of the frame)
    STDMETHOD(GetWindow)(HWND* window) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL enterMode) override;
    // IOleInPlaceSite
    STDMETHOD(CanInPlaceActivate)() override;
    STDMETHOD(OnInPlaceActivate)() override;
    STDMETHOD(OnUIActivate)() override;
    STDMETHOD(GetWindowContext)
    (IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position, LPRECT clip,
     LPOLEINPLACEFRAMEINFO frameInfo) override;
    STDMETHOD(Scroll)(SIZE extent) override;
    STDMETHOD(OnUIDeactivate)(BOOL undoable) override;
    STDMETHOD(OnInPlaceDeactivate)() override;
    STDMETHOD(DiscardUndoState)() override;
    STDMETHOD(DeactivateAndUndo)() override;
    STDMETHOD(OnPosRectChange)(LPCRECT position) override;
    // IOleInPlaceUIWindow
    STDMETHOD(GetBorder)(LPRECT border) override;
    STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS widths) override;
    STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS widths) override;
    STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* activeObject, LPCOLESTR name) override;
    // IOleInPlaceFrame
    STDMETHOD(InsertMenus)(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
    STDMETHOD(SetMenu)(HMENU shared, HOLEMENU descriptor, HWND activeObject) override;
    STDMETHOD(RemoveMenus)(HMENU shared) override;
    STDMETHOD(SetStatusText)(LPCOLESTR text) override;
    STDMETHOD(EnableModeless)(BOOL enable) override;
    STDMETHOD(TranslateAccelerator)(LPMSG message, WORD id) override;

protected:
    virtual const SiteInterfaceMap* GetInterfaceMap() const;

private:
    HRESULT ActivateInPlace(DWORD style, const RECT& rect);
    HWND ContainerWindow() const;

    COleControlContainer* m_container;
    LONG m_references = 1;  // the container's
    CComPtr<IOleObject> m_object;
    CComPtr<IOleInPlaceObject> m_inPlaceObject;
    CComPtr<IOleInPlaceActiveObject> m_activeObject;
    HWND m_controlWindow = nullptr;
    RECT m_rect = {};
};

// A further interface of a site, implemented as a part of it: the part's
// IUnknown is the site's, so all parts share one identity and count.
template <class Interface, class Site>
class COleSitePart : public Interface {
public:
    explicit COleSitePart(Site* site) : m_site(site) {}
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override
    {
        return m_site->ExternalQueryInterface(iid, object);
    }
    STDMETHOD_(ULONG, AddRef)() override { return m_site->ExternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_site->ExternalRelease(); }

protected:
    Site* m_site;
};
