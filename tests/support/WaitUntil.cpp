#include "WaitUntil.h"

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        // The unsigned difference stays right when the tick counter wraps to zero between
        // readings.
        if (GetTickCount() - start > timeoutMs) return condition();
        Sleep(pollMs);
    }
    return true;
}
