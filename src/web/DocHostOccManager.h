// The control-container manager of the web page control: every site it makes
// is a CDocHostSite bound to its handler.
#pragma once

#include "web/Html_Host_Handlers.h"
#include "web/OccManager.h"

class CDocHostOccManager : public COccManager {
public:
    ~CDocHostOccManager() override = default;
    // A new CDocHostSite with this manager's handler; null when it cannot
    // be allocated.
    COleControlSite* CreateSite(COleControlContainer* container) override;

    // Not owned; the web page control sets it right after making the manager.
    CHtml_Host_Handlers* m_handler = nullptr;
};
