// The package to fetch, built from the manifest and owned by the controller.
#pragma once

#include <cstdint>
#include <string>

struct DownloadTask {
    std::string fileName;      // local file name and last piece of the request URL
    std::string remoteFolder;  // folder on the server, pieces separated by "/"
    uint32_t size = 0;         // package size in bytes
};
