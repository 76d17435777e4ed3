// The ActiveX controls hosted in one window. The window names who makes the
// site of each new control (CControlSiteSource); the container owns the
// sites' first references and removes every control when it goes.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <vector>

class COleControlContainer;
class COleControlSite;

// The window's side of control creation.
class CControlSiteSource {
public:
    // Sets `site` to the site of a control about to be created in
    // `container`; FALSE or a null site makes the container give up the
    // control. The default asks the module-wide control-container manager.
    virtual BOOL CreateControlSite(COleControlContainer* container, COleControlSite** site, UINT id,
                                   REFCLSID clsid);

protected:
    ~CControlSiteSource() = default;
};

class COleControlContainer {
public:
    // `window` hosts the controls; `source` (not owned) makes their sites.
    COleControlContainer(HWND window, CControlSiteSource* source);
    ~COleControlContainer();
    COleControlContainer(const COleControlContainer&) = delete;
    COleControlContainer& operator=(const COleControlContainer&) = delete;

    // Creates the control `clsid` in-place active at `rect` (client
    // coordinates of the window) with control id `id`; null on failure.
    COleControlSite* CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect,
                                   UINT id);
    // Closes the control and drops the container's reference to its site.
    void RemoveControl(COleControlSite* site);
    HWND GetWindow() const { return m_window; }

private:
    HWND m_window;
    CControlSiteSource* m_source;
    std::vector<COleControlSite*> m_sites;
};
