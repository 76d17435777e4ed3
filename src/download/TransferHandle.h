// Every libcurl handle of the launcher (the manifest fetch, the download
// units) is made here, so that each transfer gets the same safety options.
#pragma once

#include <curl/curl.h>

// A new easy handle with the options every transfer needs: HTTP and HTTPS
// only; no proxy, not even one named in the environment (http_proxy,
// ALL_PROXY, ...: any process of the user can set those, and Windows
// programs take no proxy from them); and for HTTPS the server's certificate
// chain and host name checked against the system's root store before the
// request is sent (a refused server counts as one that did not deliver).
// Null when libcurl cannot make the handle or refuses an option.
CURL* NewTransferHandle();
