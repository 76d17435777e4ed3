/*
 * Tells an uninstall run from a launch.
 */
#include "app/RunMode.h"

#include <cwchar>

bool IsUninstallCommandLine(const wchar_t* commandLineTail)
{
    // Null is tested first: wcscmp would dereference it.
    return commandLineTail != nullptr && std::wcscmp(commandLineTail, L"uninstall") == 0;
}
