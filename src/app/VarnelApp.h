// The application object: picks the run mode from the command line and runs
// it to its end inside InitInstance; the process then exits.
#pragma once

#include "framework/WinApp.h"

class CVarnelApp : public CWinApp {
public:
    // Returns FALSE in every case: there is no message loop of our own.
    BOOL InitInstance() override;
};
