#include "web/Html_Host_Handlers.h"

#include <mshtmhst.h>

#include <cwchar>

namespace {

const wchar_t kOptionKeyPath[] = L"Software\\CHtmlDialog";
const wchar_t kMessageCaption[] = L"Caption";

}  // namespace

HRESULT CHtml_Host_Handlers::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }

HRESULT CHtml_Host_Handlers::EnableModeless(BOOL) { return E_NOTIMPL; }

HRESULT CHtml_Host_Handlers::FilterDataObject(IDataObject*, IDataObject** replacement)
{
    if (replacement != nullptr) *replacement = nullptr;
    return E_NOTIMPL;
}

HRESULT CHtml_Host_Handlers::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }

HRESULT CHtml_Host_Handlers::GetDropTarget(IDropTarget*, IDropTarget**) { return E_NOTIMPL; }

HRESULT CHtml_Host_Handlers::GetExternal(IDispatch** external)
{
    if (external != nullptr) *external = nullptr;
    return E_NOTIMPL;
}

// No 3-D border, no scroll bars, themed controls; the other fields stay the
// browser's.
HRESULT CHtml_Host_Handlers::GetHostInfo(DOCHOSTUIINFO* info)
{
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_THEME;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

// The browser frees the block with CoTaskMemFree and reads its option
// overrides from this key under HKEY_CURRENT_USER.
HRESULT CHtml_Host_Handlers::GetOptionKeyPath(LPOLESTR* key, DWORD)
{
    if (key == nullptr) return E_INVALIDARG;
    size_t bytes = sizeof kOptionKeyPath;  // 2 x length + 2
    *key = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (*key == nullptr) return E_OUTOFMEMORY;
    wmemcpy(*key, kOptionKeyPath, bytes / sizeof(wchar_t));
    return S_OK;
}

HRESULT CHtml_Host_Handlers::HideUI() { return S_OK; }

HRESULT CHtml_Host_Handlers::ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CHtml_Host_Handlers::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*)
{
    return E_NOTIMPL;
}

HRESULT CHtml_Host_Handlers::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                    IOleInPlaceFrame*, IOleInPlaceUIWindow*)
{
    return E_NOTIMPL;
}

HRESULT CHtml_Host_Handlers::TranslateAccelerator(MSG*, const GUID*, DWORD) { return S_FALSE; }

HRESULT CHtml_Host_Handlers::TranslateUrl(DWORD, OLECHAR*, OLECHAR**) { return E_NOTIMPL; }

HRESULT CHtml_Host_Handlers::UpdateUI() { return S_OK; }

HRESULT CHtml_Host_Handlers::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*)
{
    return E_NOTIMPL;
}

// Page alerts and confirms: an ownerless box with a fixed caption; the
// browser's window, caption and help arguments are not used.
HRESULT CHtml_Host_Handlers::ShowMessage(HWND, LPOLESTR text, LPOLESTR, DWORD type, LPOLESTR, DWORD,
                                         LRESULT* result)
{
    LRESULT answer = MessageBoxW(nullptr, text, kMessageCaption, type);
    if (result != nullptr) *result = answer;
    return S_OK;
}

void CHtml_Host_Handlers::OnAppLink(int, const char*) {}
