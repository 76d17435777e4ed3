// Receives the browser's DWebBrowserEvents2 and passes those the web page
// control uses on (navigation, completed documents, new windows, file
// downloads), with the browser's wide texts converted to the system's ANSI
// code page.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <vector>

#include "platform/ComPtr.h"

class CBrowserEvents {
public:
    virtual void OnBeforeNavigate2(LPCSTR url, DWORD flags, LPCSTR targetFrameName,
                                   const std::vector<BYTE>& postedData, LPCSTR headers,
                                   BOOL* cancel) = 0;
    virtual void OnDocumentComplete(LPCSTR url) = 0;
    // The page asks for a new window (NewWindow2 and NewWindow3 alike).
    virtual void OnNewWindow(BOOL* cancel) = 0;
    // The browser is about to download; `activeDocument` when it will show
    // the result itself (a page), else it would hand a file over to save.
    virtual void OnFileDownload(BOOL activeDocument, BOOL* cancel) = 0;

protected:
    ~CBrowserEvents() = default;
};

class CBrowserEventSink final : public IDispatch {
public:
    // `events` is not owned; it is used until Disconnect.
    explicit CBrowserEventSink(CBrowserEvents* events);
    CBrowserEventSink(const CBrowserEventSink&) = delete;
    CBrowserEventSink& operator=(const CBrowserEventSink&) = delete;

    // Subscribes to the browser's events; false when it offers none.
    bool Connect(IUnknown* browser);
    // Unsubscribes and stops passing events on (safe twice).
    void Disconnect();

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDispatch: only Invoke does anything.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHOD(GetIDsOfNames)
    (REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHOD(Invoke)
    (DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
     EXCEPINFO* exception, UINT* argumentError) override;

private:
    ~CBrowserEventSink();
    void BeforeNavigate2(const DISPPARAMS& params);
    void DocumentComplete(const DISPPARAMS& params);
    void NewWindow(const VARIANT& cancelArgument);
    void FileDownload(const DISPPARAMS& params);

    LONG m_references = 1;
    CBrowserEvents* m_events;
    CComPtr<IConnectionPoint> m_connection;
    DWORD m_cookie = 0;
};
