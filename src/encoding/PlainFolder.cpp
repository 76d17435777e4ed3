// The folder side of the plain-name rules.
#include "encoding/PlainName.h"
#include "encoding/SplitString.h"

bool IsPlainFolder(const std::wstring& folder)
{
    for (const std::wstring& piece : RemoteFolderPieces(folder))
        if (!IsPlainName(piece)) return false;
    return true;
}
