// The module-wide control-container manager: it makes the site of every
// ActiveX control whose window does not make one itself. Enabling control
// containment also lets dialog templates carry a browser-control placeholder.
#pragma once

#include <windows.h>

class COleControlContainer;
class COleControlSite;

class COccManager {
public:
    virtual ~COccManager() = default;
    // A new site for a control of `container`, or null when it cannot be made.
    virtual COleControlSite* CreateSite(COleControlContainer* container);
};

// Makes `manager` (not owned; it must live as long as the process) the
// module-wide manager, or a plain one when null, and registers the window
// class of the web-browser placeholder so that a dialog template holding one
// can be created.
void AfxEnableControlContainer(COccManager* manager = nullptr);
// The module-wide manager; null until containment is enabled.
COccManager* AfxGetOccManager();
