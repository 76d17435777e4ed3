#include "web/HtmlCtrl.h"

#include <mbstring.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/Static.h"
#include "web/OccManager.h"

namespace {

const char kAppLinkScheme[] = "app:";
const size_t kAppLinkSchemeLength = sizeof kAppLinkScheme - 1;

const unsigned char* Bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

}  // namespace

const CRuntimeClass CHtmlCtrl::classCHtmlCtrl = {"CHtmlCtrl", &CHtmlView::classCHtmlView};

CHtmlCtrl::CHtmlCtrl() { m_completedUrl[0] = '\0'; }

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

BOOL CHtmlCtrl::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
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

std::string CHtmlCtrl::GetCompletedUrl() const { return m_completedUrl; }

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
    if (_mbsnbicmp(Bytes(url), Bytes(kAppLinkScheme), kAppLinkSchemeLength) == 0) {
        DispatchAppLink(url + kAppLinkSchemeLength);
        *cancel = TRUE;
    }
    CHtmlView::OnBeforeNavigate2(url, flags, targetFrameName, postedData, headers, cancel);
}

// The URL later goes into the game launcher's command line: a cut one would
// name a page that does not exist, so an over-long URL is not kept at all.
void CHtmlCtrl::OnDocumentComplete(LPCSTR url)
{
    size_t length = strlen(url);
    if (length <= kCompletedUrlCapacity)
        memcpy(m_completedUrl, url, length + 1);
    else
        m_completedUrl[0] = '\0';
    CHtmlView::OnDocumentComplete(url);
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
