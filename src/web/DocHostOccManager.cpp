/*
 * Builds a browser site and copies the manager's current handler into it, so a later change
 * reaches only new sites.
 */
#include "web/DocHostOccManager.h"

#include <new>

#include "web/DocHostSite.h"

COleControlSite* CDocHostOccManager::CreateSite(COleControlContainer* container)
{
    CDocHostSite* site = new (std::nothrow) CDocHostSite(container);
    if (site == nullptr) return nullptr;
    site->m_handler = m_handler;
    return site;
}
