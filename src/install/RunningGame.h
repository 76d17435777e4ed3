// Whether the installed game runs: the uninstaller refuses to start then.
#pragma once

// True when a process named "Dunmere.exe" or "Launcher.exe" (any case)
// runs; false also when the process list cannot be had.
bool IsGameRunning();
