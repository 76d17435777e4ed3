// The package to fetch, built from the manifest and owned by the controller.
#pragma once

#include <cstdint>
#include <string>

struct DownloadTask {
    std::wstring fileName;      // local file name and last piece of the request URL
    std::wstring remoteFolder;  // folder on the server, pieces separated by "/"
    uint32_t size = 0;          // package size in bytes
    // "folder,file name" as the manifest delivered them (its bytes, not
    // decoded): the start of the resume identity.
    std::string record;
};
