// Bounded polling for tests that wait on another thread or process.
#pragma once

#include <windows.h>

#include <functional>

// Calls `condition` every `pollMs` until it holds (true) or `timeoutMs` has
// passed (false; the condition is asked once more at the end).
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000, DWORD pollMs = 20);
