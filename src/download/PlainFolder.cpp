// The folder side of the plain-name rules.
#include "download/PlainName.h"
#include "download/SplitString.h"

bool IsPlainFolder(const std::wstring& folder)
{
    for (const std::wstring& piece : RemoteFolderPieces(folder))
        if (!IsPlainName(piece)) return false;
    return true;
}
