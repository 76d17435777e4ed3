#include "OccManager.h"

#include <new>

#include "OleControlSite.h"

namespace {

COccManager* s_occManager = nullptr;

const char kBrowserPlaceholderClass[] = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

// Dialog creation fails on a control whose class is not registered; the web
// page control replaces the placeholder before it shows anything.
void RegisterBrowserPlaceholderClass()
{
    WNDCLASSA placeholder = {};
    placeholder.style = CS_GLOBALCLASS;
    placeholder.lpfnWndProc = DefWindowProcA;
    placeholder.hInstance = GetModuleHandleA(nullptr);
    placeholder.lpszClassName = kBrowserPlaceholderClass;
    RegisterClassA(&placeholder);  // fails harmlessly when already registered
}

}  // namespace

COleControlSite* COccManager::CreateSite(COleControlContainer* container)
{
    return new (std::nothrow) COleControlSite(container);
}

void AfxEnableControlContainer(COccManager* manager)
{
    static COccManager s_plainManager;
    s_occManager = manager != nullptr ? manager : &s_plainManager;
    RegisterBrowserPlaceholderClass();
}

COccManager* AfxGetOccManager()
{
    return s_occManager;
}
