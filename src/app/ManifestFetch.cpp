#include "ManifestFetch.h"

#include <curl/curl.h>

#include <cstring>

long g_manifestStallSeconds = 30;

namespace {

bool HasFourFields(const char* text)
{
    ManifestFields ignored;
    return ParseManifest(text, ignored);
}

}  // namespace

size_t ManifestWriteCallback(char* data, size_t size, size_t count, void* buffer)
{
    const size_t n = size * count;
    const size_t refused = n + 1;  // any value other than n ends the transfer
    if (n > MANIFEST_CAPACITY) return refused;
    char* text = static_cast<char*>(buffer);
    std::memcpy(text, data, n);
    text[n] = '\0';
    return HasFourFields(text) ? n : refused;
}

bool FetchSmallText(char* buffer, const std::string& address)
{
    buffer[0] = '\0';
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ManifestWriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, buffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, g_manifestStallSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_manifestStallSeconds);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // An empty body never reaches the callback: it is no manifest either.
    return result == CURLE_OK && HasFourFields(buffer);
}
