#include "app/RunMode.h"

#include <cstring>

bool IsUninstallCommandLine(const char* commandLineTail)
{
    return commandLineTail != nullptr && std::strcmp(commandLineTail, "uninstall") == 0;
}
