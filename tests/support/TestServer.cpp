/*
 * Drives the package server over HTTP for the tests. SetFault, Clear, Counts and Requests each
 * append a control path to Root() and send it through Get, so they work only when the environment
 * names a server. The two listing calls then split the reply into lines and each line at its first
 * tab, and return an empty container when the request fails.
 */
#include "TestServer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <sstream>

namespace test_server {
namespace {

size_t Collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    // libcurl aborts the transfer if the callback returns a different count from the one it was
    // handed.
    return size * count;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which a std::string must not be built from.
    return value ? value : "";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Escaped(const std::string& text)
{
    CURL* curl = curl_easy_init();
    // Keeps characters such as "&" from ending the query value early: "/pkg/a.zip" becomes
    // "%2Fpkg%2Fa.zip".
    char* escaped = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    std::string result = escaped ? escaped : "";
    curl_free(escaped);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace

std::string Root() { return Env("VARNEL_TEST_SERVER"); }
std::string Folder() { return Env("VARNEL_TEST_SERVER_ROOT"); }

bool Get(const std::string& url, std::string* body)
{
    std::string sink;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    // Collect needs a string to append to, so a body nobody asked for goes into the local sink.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body ? body : &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    long status = 0;
    bool ok = curl_easy_perform(curl) == CURLE_OK &&
              curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_easy_cleanup(curl);
    return ok;
}

bool SetFault(const std::string& path, const std::string& mode)
{
    return Get(Root() + "_control/fault?path=" + Escaped(path) + "&mode=" + Escaped(mode));
}

bool Clear() { return Get(Root() + "_control/clear"); }

std::map<std::string, int> Counts()
{
    std::string body;
    std::map<std::string, int> counts;
    if (!Get(Root() + "_control/counts", &body)) return counts;
    for (const std::string& line : Lines(body)) {
        size_t tab = line.find('\t');
        // The number comes first and atoi stops at the tab: "3", a tab and "/a.zip" store 3 under
        // "/a.zip".
        if (tab != std::string::npos) counts[line.substr(tab + 1)] = std::atoi(line.c_str());
    }
    return counts;
}

std::vector<std::pair<std::string, std::string>> Requests()
{
    std::string body;
    std::vector<std::pair<std::string, std::string>> requests;
    if (!Get(Root() + "_control/requests", &body)) return requests;
    for (const std::string& line : Lines(body)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            requests.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return requests;
}

}  // namespace test_server
