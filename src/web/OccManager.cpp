/*
 * Holds the one manager pointer that supplies control sites; AfxEnableControlContainer sets it,
 * and a later call replaces it.
 */
#include "web/OccManager.h"

#include <new>

#include "framework/BrowserPlaceholder.h"
#include "web/OleControlSite.h"

namespace {

COccManager* s_occManager = nullptr;

}  // namespace

COleControlSite* COccManager::CreateSite(COleControlContainer* container)
{
    // Running out of memory gives null, not an exception.
    return new (std::nothrow) COleControlSite(container);
}

void AfxEnableControlContainer(COccManager* manager)
{
    static COccManager s_plainManager;
    s_occManager = manager != nullptr ? manager : &s_plainManager;
    RegisterBrowserPlaceholderClass();
}

COccManager* AfxGetOccManager() { return s_occManager; }
