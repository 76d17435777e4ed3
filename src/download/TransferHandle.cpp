#include "download/TransferHandle.h"

#include <string>

#include "download/ProxyChoice.h"
#include "download/ServerCertificate.h"
#include "log/LogWriter.h"

namespace {

// The scheme and host of the address this transfer asked for.
bool RequestedServer(CURL* curl, std::string& scheme, std::string& host)
{
    char* address = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || !address)
        return false;
    CURLU* url = curl_url();
    char* schemePart = nullptr;
    char* hostPart = nullptr;
    bool found = url && curl_url_set(url, CURLUPART_URL, address, 0) == CURLUE_OK &&
                 curl_url_get(url, CURLUPART_SCHEME, &schemePart, 0) == CURLUE_OK &&
                 curl_url_get(url, CURLUPART_HOST, &hostPart, 0) == CURLUE_OK;
    if (found) {
        scheme = schemePart;
        host = hostPart;
    }
    curl_free(schemePart);
    curl_free(hostPart);
    curl_url_cleanup(url);
    return found;
}

// Called by libcurl once the connection (with its TLS handshake) stands or
// is reused, before the request goes out: no byte of a reply from a server
// that fails the check is ever read. libcurl's own Schannel check is not
// relied on: under Wine it accepts any certificate.
int CheckServerBeforeRequest(void* handle, char*, char*, int, int)
{
    CURL* curl = static_cast<CURL*>(handle);
    std::string scheme, host;
    if (!RequestedServer(curl, scheme, host)) return CURL_PREREQFUNC_ABORT;
    if (scheme == "http") return CURL_PREREQFUNC_OK;  // nothing to check on plain HTTP
    curl_tlssessioninfo* session = nullptr;
    bool schannel = curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK &&
                    session && session->backend == CURLSSLBACKEND_SCHANNEL && session->internals;
    if (schannel && IsServerCertificateTrusted(session->internals, host)) return CURL_PREREQFUNC_OK;
    WriteLog(LOG_ERROR, "Server certificate refused : " + host);
    return CURL_PREREQFUNC_ABORT;
}

// "Proxy-Connection:" with no value: libcurl leaves out the header it would
// add to requests through a proxy, so they read as the direct ones do apart
// from the absolute address. Made once, kept for the process.
curl_slist* RequestHeaders()
{
    static curl_slist* const headers = curl_slist_append(nullptr, "Proxy-Connection:");
    return headers;
}

bool SetSafetyOptions(CURL* curl)
{
    return curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROXY, "") == CURLE_OK &&
           // No host list from the environment (no_proxy) either.
           curl_easy_setopt(curl, CURLOPT_NOPROXY, "") == CURLE_OK &&
           // A proxy's login: Negotiate or NTLM through SSPI with the user's
           // own Windows credentials (":"), never Basic or a stored password.
           curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE | CURLAUTH_NTLM) ==
               CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, ":") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_HTTPHEADER, RequestHeaders()) == CURLE_OK &&
           // The revocation choice of our own check, for libcurl's too.
           curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, CURLSSLOPT_REVOKE_BEST_EFFORT) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, CheckServerBeforeRequest) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PREREQDATA, curl) == CURLE_OK;
}

}  // namespace

CURL* NewTransferHandle()
{
    CURL* curl = curl_easy_init();
    if (curl && !SetSafetyOptions(curl)) {
        WriteLog(LOG_ERROR, "curl_easy_setopt(transfer safety options)");
        curl_easy_cleanup(curl);
        return nullptr;
    }
    return curl;
}

bool UseProxy(CURL* curl, const std::string& proxy, const std::string& address)
{
    // libcurl (8.21) cannot write the absolute address of a server named by
    // an IPv6 literal ("http://[::1]:8080/...": its request ends with
    // CURLE_OUT_OF_MEMORY before a byte is sent), so such a server is
    // reached through a CONNECT tunnel, where the request keeps its own form.
    std::string scheme, host;
    int port = 0;
    bool literalV6 = SplitAddress(address, scheme, host, port) &&
                     host.find(':') != std::string::npos;
    long tunnel = !proxy.empty() && literalV6 ? 1L : 0L;
    return curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, tunnel) == CURLE_OK;
}

ProxyOutcome JudgeProxy(CURL* curl, CURLcode result, long& status)
{
    long connectStatus = 0, replyStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &replyStatus);
    status = connectStatus ? connectStatus : replyStatus;
    if (status == kProxyLoginStatus) return ProxyOutcome::LoginRefused;
    // A tunnel the proxy would not open, or a proxy that could not reach
    // the server (it answers for it with 502, 503 or 504).
    if (connectStatus >= 300 || (replyStatus >= 502 && replyStatus <= 504))
        return ProxyOutcome::Failed;
    switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PROXY:
    case CURLE_OPERATION_TIMEDOUT: return ProxyOutcome::Failed;
    default: return ProxyOutcome::Passed;
    }
}
