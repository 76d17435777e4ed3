// One HTTP GET of the small manifest text into a fixed buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "app/ManifestText.h"

struct ServerRoute;

// The manifest buffer: kManifestCapacity characters and the NUL.
using ManifestBuffer = char[kManifestCapacity + 1];

// A text as it arrives: room for `capacity` characters and the NUL at
// `text`, which holds a NUL-ended text from the start.
struct SmallTextBuffer {
    char* text;
    size_t capacity;
};

// libcurl write callback; `target` is a SmallTextBuffer. Appends the bytes
// of each call to the text already in the buffer (a body may arrive in
// several calls); a body that grows past the capacity, or holds a NUL byte,
// is refused (the transfer then ends with a write error) and nothing is
// written past the buffer.
size_t SmallTextWriteCallback(char* data, size_t size, size_t count, void* target);

// A transfer that moves no byte for this long fails, so that a stalled
// server cannot hold the fetch thread (and the window's close) forever.
// Tests shorten it.
extern long g_manifestStallSeconds;
// No transfer may take longer than this, so that a server trickling a few
// bytes a second cannot hold the fetch thread either. Tests shorten it.
extern long g_manifestTotalSeconds;
// Set when the window closes: a transfer under way ends at once (through
// libcurl's transfer-info callback) and fails, and none starts.
extern std::atomic<bool> g_manifestAbandoned;

// True when the transfer completed with HTTP status 200 and its whole body
// fitted the buffer (`capacity` characters and the NUL): only then is the
// buffer's text what the server publishes (an error page of any status is
// not). No redirects; the handle's
// own safety options (no proxy, HTTPS checked) come from NewTransferHandle.
// Whether the text is a manifest is ParseManifest's question. With
// `bodyRefused`, it tells whether a 200 reply's body was refused (too long
// for the buffer, or holding a NUL): the server delivered, but no text of
// the kind asked for.
// With `route`, the text comes by the route's chosen way (direct without
// one); a proxy that fails passes the request to the route's next way, which
// is chosen from then on; a proxy that asks for a login the program cannot
// give sets the route's loginRefused (logged) and fails.
bool FetchSmallText(char* buffer, const std::string& address, bool* bodyRefused = nullptr,
                    ServerRoute* route = nullptr, size_t capacity = kManifestCapacity);
