/*
 * Creates ActiveX controls for a window and keeps their sites in m_sites. The source supplies a
 * site, the site creates and activates the control, and only a site that succeeds is kept;
 * RemoveControl closes the control and then lets go of the site.
 */
#include "web/OleControlContainer.h"

#include <algorithm>

#include "web/OccManager.h"
#include "web/OleControlSite.h"

BOOL CControlSiteSource::CreateControlSite(COleControlContainer* container, COleControlSite** site,
                                           UINT, REFCLSID)
{
    COccManager* manager = AfxGetOccManager();
    *site = manager != nullptr ? manager->CreateSite(container) : nullptr;
    return *site != nullptr;
}

namespace {

// In-place activation needs OLE on the window's thread; it stays initialised
// for the thread's life, as the window's controls may outlive any one call.
void EnsureOleOnThisThread()
{
    static thread_local bool s_oleInitialised = false;
    // S_FALSE, meaning already initialised, counts as success; after a failure the next control
    // tries again.
    if (!s_oleInitialised) s_oleInitialised = SUCCEEDED(OleInitialize(nullptr));
}

}  // namespace

COleControlContainer::COleControlContainer(HWND window, CControlSiteSource* source)
    : m_window(window), m_source(source)
{}

COleControlContainer::~COleControlContainer()
{
    while (!m_sites.empty()) RemoveControl(m_sites.back());
}

COleControlSite* COleControlContainer::CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style,
                                                     const RECT& rect, UINT id)
{
    EnsureOleOnThisThread();
    COleControlSite* site = nullptr;
    if (!m_source->CreateControlSite(this, &site, id, clsid) || site == nullptr) return nullptr;
    if (FAILED(site->CreateControl(clsid, windowName, style, rect, id))) {
        // The site is not in m_sites yet, so its first reference is dropped here.
        site->ExternalRelease();
        return nullptr;
    }
    m_sites.push_back(site);
    return site;
}

void COleControlContainer::RemoveControl(COleControlSite* site)
{
    auto found = std::find(m_sites.begin(), m_sites.end(), site);
    if (found == m_sites.end()) return;
    // Erased before the control closes, so a nested call for the same site finds nothing and
    // returns.
    m_sites.erase(found);
    site->DestroyControl();
    site->ExternalRelease();
}
