// The browser control's site that answers the browser's host interfaces
// IDocHostShowUI and IDocHostUIHandler by handing every call to a handler
// object. Both interface parts share the site's identity and reference count.
#pragma once

#include <mshtmhst.h>

#include "web/Html_Host_Handlers.h"
#include "web/OleControlSite.h"

class CDocHostSite : public COleControlSite {
public:
    explicit CDocHostSite(COleControlContainer* container);
    ~CDocHostSite() override = default;

    // Not owned; the manager sets it right after making the site.
    CHtml_Host_Handlers* m_handler = nullptr;
    // The handler, or the interface's defaults while none is set.
    CHtml_Host_Handlers* Handler();

    class XDocHostShowUI : public COleSitePart<IDocHostShowUI, CDocHostSite> {
    public:
        using COleSitePart::COleSitePart;
        STDMETHOD(ShowMessage)
        (HWND window, LPOLESTR text, LPOLESTR caption, DWORD type, LPOLESTR helpFile,
         DWORD helpContext, LRESULT* result) override;
        STDMETHOD(ShowHelp)
        (HWND window, LPOLESTR helpFile, UINT command, DWORD data, POINT mousePosition,
         IDispatch* objectHit) override;
    };

    class XDocHostUIHandler : public COleSitePart<IDocHostUIHandler, CDocHostSite> {
    public:
        using COleSitePart::COleSitePart;
        STDMETHOD(ShowContextMenu)
        (DWORD menuId, POINT* point, IUnknown* commandTarget, IDispatch* object) override;
        STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override;
        STDMETHOD(ShowUI)
        (DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
         IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
        STDMETHOD(HideUI)() override;
        STDMETHOD(UpdateUI)() override;
        STDMETHOD(EnableModeless)(BOOL enable) override;
        STDMETHOD(OnDocWindowActivate)(BOOL activate) override;
        STDMETHOD(OnFrameWindowActivate)(BOOL activate) override;
        STDMETHOD(ResizeBorder)
        (LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
        STDMETHOD(TranslateAccelerator)
        (LPMSG message, const GUID* commandGroup, DWORD commandId) override;
        STDMETHOD(GetOptionKeyPath)(LPOLESTR* key, DWORD reserved) override;
        STDMETHOD(GetDropTarget)(IDropTarget* given, IDropTarget** replacement) override;
        STDMETHOD(GetExternal)(IDispatch** external) override;
        STDMETHOD(TranslateUrl)(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) override;
        STDMETHOD(FilterDataObject)(IDataObject* given, IDataObject** replacement) override;
    };

    XDocHostShowUI m_xDocHostShowUI;
    XDocHostUIHandler m_xDocHostUIHandler;

protected:
    const SiteInterfaceMap* GetInterfaceMap() const override;
};
