#include "ManifestText.h"

#include <cstdlib>

#include "SplitString.h"

bool ParseManifest(const std::string& text, ManifestFields& fields)
{
    std::vector<std::string> pieces = SplitString(text, ",", 10);
    if (pieces.size() < 4) return false;
    fields.remoteFolder = pieces[0];
    fields.fileName = pieces[1];
    fields.size = ParsePackageSize(pieces[2]);
    fields.expectedMd5 = pieces[3];
    return true;
}

uint32_t ParsePackageSize(const std::string& field)
{
    return static_cast<uint32_t>(std::strtoll(field.c_str(), nullptr, 10));
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}
