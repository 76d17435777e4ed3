// One launcher at a time. Two launchers in one folder would share the partial
// file and the resume files; two in different folders would still install
// into the same game folder and uninstall entry. So the lock is named after
// the game folder, not after the program's own path, and lives in the
// machine-wide ("Global\") namespace: the program runs elevated, possibly in
// more than one user's session at once, and installs for the whole machine.
#pragma once

#include <windows.h>

#include "platform/Handle.h"

class LauncherLock {
public:
    // Tries to take the lock: a named mutex that exists while its first
    // creator runs (the system closes it with the process, even a killed one).
    LauncherLock();

    // False when another launcher holds the lock. When the lock cannot be
    // made at all for another reason, the launcher runs as before: held.
    bool Held() const { return m_held; }

private:
    CHandle m_mutex;
    bool m_held;
};

// Brings the main window of the running launcher to the front, restoring it
// when minimised. A launcher started at the same moment may not have shown
// its window yet: it is waited for up to `waitMs`. False when none appeared.
bool BringRunningLauncherToFront(DWORD waitMs = 3000);
