/*
 * Ties the life and size of a hosted browser to a window. Create makes the window before the host,
 * which is given its handle; OnSize passes the client size on, PreTranslateMessage offers keys to
 * the page first, and OnDestroy closes the browser before the base class handles the message.
 */
#include "web/HtmlView.h"

const CRuntimeClass CHtmlView::classCHtmlView = {"CHtmlView", &CWnd::classCWnd};

CHtmlView::~CHtmlView() { m_host.Destroy(); }

BOOL CHtmlView::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, UINT id, void* context)
{
    m_pCreateContext = context;
    if (!CWnd::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    if (!m_host.Create(m_hWnd, windowName, this, this)) {
        // Ending the window also deletes a view that keeps the default PostNcDestroy, so no member
        // may be touched after this and the caller must not delete the object.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CHtmlView::Navigate(LPCSTR url, DWORD flags, LPCSTR targetFrameName, LPCSTR headers,
                         LPVOID postData, DWORD postDataLength)
{
    m_host.Navigate(url, flags, targetFrameName, headers, postData, postDataLength);
}

BOOL CHtmlView::PreTranslateMessage(MSG* msg)
{
    return m_host.TranslateKey(msg) ? TRUE : CWnd::PreTranslateMessage(msg);
}

void CHtmlView::OnBeforeNavigate2(LPCSTR, DWORD, LPCSTR, const std::vector<BYTE>&, LPCSTR, BOOL*) {}

void CHtmlView::OnDocumentComplete(LPCSTR) {}
void CHtmlView::OnNewWindow(BOOL*) {}
void CHtmlView::OnFileDownload(BOOL, BOOL*) {}

void CHtmlView::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    m_host.Resize(cx, cy);
}

void CHtmlView::OnDestroy()
{
    m_host.Destroy();
    CWnd::OnDestroy();
}

int CHtmlView::OnMouseActivate(HWND topLevel, UINT hitTest, UINT message)
{
    int answer = CWnd::OnMouseActivate(topLevel, hitTest, message);
    if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT) return answer;
    HWND focus = ::GetFocus();
    // Focus already inside the page stays there, so a click does not take the caret from an input
    // field.
    if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) ::SetFocus(m_hWnd);
    return answer;
}

void CHtmlView::PostNcDestroy() { delete this; }
