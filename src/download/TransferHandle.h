// Every libcurl handle of the launcher (the manifest fetch, the download
// units) is made here, so that each transfer gets the same safety options.
#pragma once

#include <curl/curl.h>

#include <string>

// A new easy handle with the options every transfer needs: HTTP and HTTPS
// only; no proxy until UseProxy names the round's, and never one named in
// the environment (http_proxy, ALL_PROXY, no_proxy, ...: any process of the
// user can set those, and Windows programs take no proxy from them); and for HTTPS the server's certificate
// chain and host name checked against the system's root store before the
// request is sent (a refused server counts as one that did not deliver).
// Through a proxy, the requests go by the absolute address (HTTPS by
// CONNECT, with the same certificate check) and the proxy's login is
// Negotiate or NTLM with the user's Windows credentials only.
// Null when libcurl cannot make the handle or refuses an option.
CURL* NewTransferHandle();

// The proxy of the next transfers to `address`: "http://host:port", or ""
// for none. A server named by an IPv6 literal is reached by CONNECT.
bool UseProxy(CURL* curl, const std::string& proxy, const std::string& address);

// What a transfer through a proxy came to: the proxy asked for a login the
// program cannot give (407 after Negotiate and NTLM, or offering neither),
// the proxy failed (refused, reset, no tunnel, 502 to 504: the next way is
// tried), or it passed the request on. `status` is the proxy's or the
// server's HTTP status.
enum class ProxyOutcome { Passed, Failed, LoginRefused };
constexpr long kProxyLoginStatus = 407;
ProxyOutcome JudgeProxy(CURL* curl, CURLcode result, long& status);
