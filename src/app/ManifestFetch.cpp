/*
 * Performs one blocking GET whose body is gathered as a C string in the caller's buffer. The write
 * callback finds the end of the text by its NUL, so the buffer must be emptied before the
 * transfer, and the abandon flag is polled while it runs.
 */
#include "app/ManifestFetch.h"

#include <curl/curl.h>

#include <cstring>

#include "download/TransferHandle.h"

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

size_t ManifestWriteCallback(char* data, size_t size, size_t count, void* buffer)
{
    const size_t n = size * count;
    const size_t refused = n + 1;  // any value other than n ends the transfer
    char* text = static_cast<char*>(buffer);
    const size_t held = std::strlen(text);
    // The subtraction cannot wrap, because earlier calls never left more than the capacity: with
    // 500 characters held, 12 more fit and 13 are refused.
    if (n > kManifestCapacity - held || std::memchr(data, '\0', n)) return refused;
    std::memcpy(text + held, data, n);
    text[held + n] = '\0';
    return n;
}

bool FetchSmallText(char* buffer, const std::string& address, bool* bodyRefused)
{
    buffer[0] = '\0';
    if (bodyRefused != nullptr) *bodyRefused = false;
    if (g_manifestAbandoned) return false;
    CURL* curl = NewTransferHandle();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ManifestWriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, buffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, g_manifestStallSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_manifestStallSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, g_manifestTotalSeconds);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, EndWhenAbandoned);
    // libcurl calls the transfer-info callback only when progress is switched on, so without this
    // the abandon flag would go unseen.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // The status matters here too: an overlong error page also ends in a write error.
    if (bodyRefused != nullptr) *bodyRefused = result == CURLE_WRITE_ERROR && status == kHttpOk;
    return result == CURLE_OK && status == kHttpOk;
}
