#include "web/HtmlCtrl.h"

#include <mbstring.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/Static.h"
#include "log/LogWriter.h"
#include "web/OccManager.h"

namespace {

const char kAppLinkScheme[] = "app:";
const size_t kAppLinkSchemeLength = sizeof kAppLinkScheme - 1;

const unsigned char* Bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

bool HasScheme(const char* url, const char* scheme)
{
    return _mbsnbicmp(Bytes(url), Bytes(scheme), strlen(scheme)) == 0;
}

// Where the page may go: the web (logins pass through other hosts), the
// browser's own empty page, and the page's own scripts, whose reach across
// frames the browser itself limits. Local files, other protocols and the
// browser's resource pages stay out of an administrator's process.
bool IsAllowedNavigation(const char* url)
{
    for (const char* scheme : {"http://", "https://", "javascript:"})
        if (HasScheme(url, scheme)) return true;
    return _mbsicmp(Bytes(url), Bytes("about:blank")) == 0;
}

// The scheme alone: the rest of an address may carry a session.
std::string SchemeOf(const char* url)
{
    const char* colon = strchr(url, ':');
    return colon != nullptr ? std::string(url, colon) : std::string("(none)");
}

}  // namespace

const CRuntimeClass CHtmlCtrl::classCHtmlCtrl = {"CHtmlCtrl", &CHtmlView::classCHtmlView};

CHtmlCtrl::CHtmlCtrl() = default;

BOOL CHtmlCtrl::CreateOverPlaceholder(UINT id, CWnd* parent, CHtml_Host_Handlers* handler)
{
    CStatic placeholder;
    if (!placeholder.SubclassDlgItem(id, parent)) return FALSE;
    RECT rect = {};
    placeholder.GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    placeholder.DestroyWindow();
    m_handler = handler;
    m_createdOverPlaceholder = true;
    return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id, nullptr);
}

BOOL CHtmlCtrl::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, UINT id, void* context)
{
    if (m_siteManager == nullptr) {
        m_siteManager = new (std::nothrow) CDocHostOccManager;
        if (m_siteManager == nullptr) return FALSE;
        m_siteManager->m_handler = m_handler;
    }
    AfxEnableControlContainer(m_siteManager);
    return CHtmlView::Create(className, windowName, style, rect, parent, id, context);
}

BOOL CHtmlCtrl::CreateControlSite(COleControlContainer* container, COleControlSite** site, UINT,
                                  REFCLSID)
{
    if (m_siteManager == nullptr) return FALSE;
    *site = m_siteManager->CreateSite(container);
    return *site != nullptr;
}

std::string CHtmlCtrl::GetCompletedUrl() const { return m_completedUrl.Text(); }

void CHtmlCtrl::ClearCompletedUrl() { m_completedUrl.Clear(); }

void CHtmlCtrl::DispatchAppLink(const char* text)
{
    int command = atoi(text);
    const unsigned char* at = _mbschr(Bytes(text), '@');
    const char* argument = at != nullptr ? reinterpret_cast<const char*>(at) + 1 : " ";
    if (m_handler != nullptr) m_handler->OnAppLink(command, argument);
}

void CHtmlCtrl::OnBeforeNavigate2(LPCSTR url, DWORD flags, LPCSTR targetFrameName,
                                  const std::vector<BYTE>& postedData, LPCSTR headers, BOOL* cancel)
{
    if (HasScheme(url, kAppLinkScheme)) {
        DispatchAppLink(url + kAppLinkSchemeLength);
        *cancel = TRUE;
    } else if (!IsAllowedNavigation(url)) {
        WriteLog(LOG_WARNING, "Page navigation refused : scheme " + SchemeOf(url));
        *cancel = TRUE;
    }
    CHtmlView::OnBeforeNavigate2(url, flags, targetFrameName, postedData, headers, cancel);
}

// The URL later goes into the game launcher's command line: a cut one would
// name a page that does not exist, so an over-long URL is not kept at all.
void CHtmlCtrl::OnDocumentComplete(LPCSTR url)
{
    m_completedUrl.Assign(url);
    CHtmlView::OnDocumentComplete(url);
}

// A window the page opens would be a browser of this elevated process without
// our site; one opened through the shell would start elevated too. Dropped.
void CHtmlCtrl::OnNewWindow(BOOL* cancel)
{
    WriteLog(LOG_WARNING, "Page's new window refused");
    *cancel = TRUE;
}

// A page shown in place is no download; a file to be saved is.
void CHtmlCtrl::OnFileDownload(BOOL activeDocument, BOOL* cancel)
{
    if (activeDocument) return;
    WriteLog(LOG_WARNING, "Page's file download refused");
    *cancel = TRUE;
}

// As a child control it skips the view's bookkeeping but still lets go of
// the browser while the windows exist.
void CHtmlCtrl::OnDestroy()
{
    if (!m_createdOverPlaceholder) return;
    ReleaseBrowser();
    CWnd::OnDestroy();
}

int CHtmlCtrl::OnMouseActivate(HWND topLevel, UINT hitTest, UINT message)
{
    if (m_createdOverPlaceholder) return CWnd::OnMouseActivate(topLevel, hitTest, message);
    return CHtmlView::OnMouseActivate(topLevel, hitTest, message);
}

// A member of its owner is not deleted when its window goes.
void CHtmlCtrl::PostNcDestroy()
{
    if (!m_createdOverPlaceholder) CHtmlView::PostNcDestroy();
}
