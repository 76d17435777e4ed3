// The handler interface of the web page control: one operation per host
// callback of the browser (IDocHostUIHandler and IDocHostShowUI, same
// arguments, result returned to the browser unchanged) plus OnAppLink for the
// page's "app:" links. Every operation has a default body. A window derives
// from it as a further base and passes itself to the web page control.
#pragma once

#include <windows.h>
#include <ole2.h>

// Declared here so that this header stays light; the browser's headers
// (mshtmhst.h, docobj.h) declare the same names.
struct IOleCommandTarget;
struct _DOCHOSTUIINFO;
typedef struct _DOCHOSTUIINFO DOCHOSTUIINFO;

class CHtml_Host_Handlers {
public:
    virtual HRESULT OnDocWindowActivate(BOOL activate);
    virtual HRESULT EnableModeless(BOOL enable);
    virtual HRESULT FilterDataObject(IDataObject* given, IDataObject** replacement);
    virtual HRESULT OnFrameWindowActivate(BOOL activate);
    virtual HRESULT GetDropTarget(IDropTarget* given, IDropTarget** replacement);
    virtual HRESULT GetExternal(IDispatch** external);
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info);
    virtual HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved);
    virtual HRESULT HideUI();
    virtual HRESULT ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window, BOOL frameWindow);
    virtual HRESULT ShowContextMenu(DWORD menuId, POINT* point, IUnknown* commandTarget,
                                    IDispatch* object);
    virtual HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject,
                           IOleCommandTarget* commandTarget, IOleInPlaceFrame* frame,
                           IOleInPlaceUIWindow* document);
    virtual HRESULT TranslateAccelerator(MSG* message, const GUID* commandGroup, DWORD commandId);
    virtual HRESULT TranslateUrl(DWORD translate, OLECHAR* urlIn, OLECHAR** urlOut);
    virtual HRESULT UpdateUI();
    virtual HRESULT ShowHelp(HWND window, LPOLESTR helpFile, UINT command, DWORD data,
                             POINT mousePosition, IDispatch* objectHit);
    virtual HRESULT ShowMessage(HWND window, LPOLESTR text, LPOLESTR caption, DWORD type,
                                LPOLESTR helpFile, DWORD helpContext, LRESULT* result);
    // An "app:" link: the leading number of the text behind "app:" and the
    // text behind its first "@" (" " when there is none).
    virtual void OnAppLink(int command, const char* argument);

protected:
    // No virtual destructor: the deriving class owns its lifetime.
    ~CHtml_Host_Handlers() = default;
};
