/*
 * Fetches a short text over HTTP into a caller's fixed buffer, moving along a route of proxies
 * when one fails. FetchSmallText runs one FetchThrough per way and reads its outcome to choose
 * between returning and trying the next; the write callback appends the body as it arrives. The
 * abandon flag is looked at before a transfer starts and again while it runs.
 */
#include "app/ManifestFetch.h"

#include <curl/curl.h>

#include <cstring>

#include "download/ProxyChoice.h"
#include "download/TransferHandle.h"
#include "log/LogWriter.h"

long g_manifestStallSeconds = 30;
long g_manifestTotalSeconds = 30;
std::atomic<bool> g_manifestAbandoned{false};

namespace {

constexpr long kHttpOk = 200;

int EndWhenAbandoned(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return g_manifestAbandoned ? 1 : 0;
}

}  // namespace

size_t SmallTextWriteCallback(char* data, size_t size, size_t count, void* target)
{
    const size_t n = size * count;
    const size_t refused = n + 1;  // any value other than n ends the transfer
    const SmallTextBuffer& buffer = *static_cast<SmallTextBuffer*>(target);
    char* text = buffer.text;
    const size_t held = std::strlen(text);
    // The text held never exceeds the capacity, so the subtraction cannot wrap: with room for 10
    // and 7 held, 3 more bytes fit and 4 are refused. A NUL is refused because the next call finds
    // the end of the text with strlen.
    if (n > buffer.capacity - held || std::memchr(data, '\0', n)) return refused;
    std::memcpy(text + held, data, n);
    text[held + n] = '\0';
    return n;
}

namespace {

// One transfer of the text through `proxy` ("" for direct); `outcome` says
// how the proxy fared, when there was one.
bool FetchThrough(SmallTextBuffer& buffer, const std::string& address, const std::string& proxy,
                  bool* bodyRefused, ProxyOutcome& outcome, long& status)
{
    // Each attempt starts from empty text, or a part left by a failed proxy would stay in front of
    // the next way's body.
    buffer.text[0] = '\0';
    if (bodyRefused != nullptr) *bodyRefused = false;
    outcome = ProxyOutcome::Passed;
    status = 0;
    if (g_manifestAbandoned) return false;
    CURL* curl = NewTransferHandle();
    if (!curl) return false;
    UseProxy(curl, proxy, address);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, SmallTextWriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, g_manifestStallSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_manifestStallSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, g_manifestTotalSeconds);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, EndWhenAbandoned);
    // libcurl calls the transfer-info callback only while NOPROGRESS is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // An abandoned transfer says nothing about the proxy, so the outcome stays Passed and
    // FetchSmallText returns instead of trying the next way.
    if (!proxy.empty() && !g_manifestAbandoned) outcome = JudgeProxy(curl, result, status);
    curl_easy_cleanup(curl);
    if (bodyRefused != nullptr) *bodyRefused = result == CURLE_WRITE_ERROR && status == kHttpOk;
    return result == CURLE_OK && status == kHttpOk;
}

}  // namespace

bool FetchSmallText(char* buffer, const std::string& address, bool* bodyRefused,
                    ServerRoute* route, size_t capacity)
{
    SmallTextBuffer target = {buffer, capacity};
    ProxyOutcome outcome = ProxyOutcome::Passed;
    long status = 0;
    if (!route) return FetchThrough(target, address, "", bodyRefused, outcome, status);
    for (;;) {
        const std::string proxy = route->CurlProxy();
        bool delivered = FetchThrough(target, address, proxy, bodyRefused, outcome, status);
        if (outcome == ProxyOutcome::LoginRefused) {
            route->loginRefused = status;
            WriteLog(LOG_ERROR, "Proxy asks for a login that cannot be given : " +
                                    route->Chosen().proxy + " status " + std::to_string(status) +
                                    " for " + address);
            return false;
        }
        // With two hops, a proxy failure at index 0 moves on to 1; a failure there returns, since
        // 1 + 1 reaches the size.
        if (outcome == ProxyOutcome::Passed || route->chosen + 1 >= route->hops.size())
            return delivered;
        // The next way the settings name: every later request of the round takes it.
        ++route->chosen;
        WriteLog(LOG_WARNING, "Proxy failed : " + proxy + " status " + std::to_string(status) +
                                  " for " + address + ", now " +
                                  (route->Chosen().IsDirect() ? "direct" : route->Chosen().proxy));
    }
}
