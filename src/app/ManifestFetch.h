// One HTTP GET of the small manifest text into a fixed buffer.
#pragma once

#include <cstddef>
#include <string>

#include "ManifestText.h"

// The manifest buffer: MANIFEST_CAPACITY characters and the NUL.
using ManifestBuffer = char[MANIFEST_CAPACITY + 1];

// libcurl write callback. Each call replaces the buffer's text with the bytes
// it brings; a call bringing more than the buffer holds, or a text with fewer
// than four fields, is refused (the transfer then ends with a write error).
size_t ManifestWriteCallback(char* data, size_t size, size_t count, void* buffer);

// A transfer that moves no byte for this long fails, so that a stalled
// server cannot hold the fetch thread (and the window's close) forever.
// Tests shorten it.
extern long g_manifestStallSeconds;

// True when the transfer completed and left a text of at least four fields.
// No proxy or redirect options; the status code is not examined.
bool FetchSmallText(char* buffer, const std::string& address);
