/*
 * Gathers proxy settings from WinHTTP and the registry, and asks WinHTTP to run the configuration
 * script for one address. The three methods can be called in any order and report through their
 * out parameters, with false meaning that the source gave nothing usable. Texts that WinHTTP
 * allocates pass through one helper that converts and frees them. The only state between calls is
 * the failed-detection flag, which makes later script calls on the same object skip detection.
 */
#include "download/SystemProxySettings.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <vector>

#include "platform/RegKey.h"
#include "log/LogWriter.h"
#include "encoding/Utf8.h"

namespace {

constexpr wchar_t kConnectionsKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

struct InternetCloser {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

// Takes a text WinHTTP allocated: its UTF-8 form, and the block freed.
std::string TakeText(LPWSTR text)
{
    if (!text) return "";
    std::string utf8 = Utf16ToUtf8(text);
    GlobalFree(text);
    return utf8;
}

// Asks for type and size first, then for the data. A value that changes size between the two calls
// gives false, so the caller never parses a partly filled buffer.
bool ReadBinaryValue(HKEY root, const wchar_t* subKey, const wchar_t* name,
                     std::vector<uint8_t>& bytes)
{
    CRegKey key;
    if (key.Open(root, subKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return false;
    bytes.resize(size);
    return RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS &&
           size == bytes.size();
}

}  // namespace

bool SystemProxySettings::UserSettings(UserProxySettings& settings)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    // On failure the caller's settings stay as they were. On success all three texts are taken,
    // which also frees them; one that is not configured is null and becomes "".
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return false;
    settings.autoDetect = config.fAutoDetect != FALSE;
    settings.scriptUrl = TakeText(config.lpszAutoConfigUrl);
    settings.proxy = TakeText(config.lpszProxy);
    settings.bypass = TakeText(config.lpszProxyBypass);
    return true;
}

bool SystemProxySettings::MachineSettings(MachineProxySettings& settings)
{
    std::vector<uint8_t> bytes;
    ConnectionSettings stored;
    // A missing value is reported by false alone, while one that is present but does not parse is
    // also logged.
    if (!ReadBinaryValue(HKEY_LOCAL_MACHINE, kConnectionsKey, L"WinHttpSettings", bytes))
        return false;
    if (!ParseConnectionSettings(bytes, stored)) {
        WriteLog(LOG_WARNING, "WinHttpSettings cannot be read: the machine proxy is not used");
        return false;
    }
    // Without the named-proxy flag the result is still true and the proxy and bypass texts keep
    // what the caller put there.
    if (stored.flags & kSettingsNamedProxy) {
        settings.proxy = stored.proxy;
        settings.bypass = stored.bypass;
    }
    return true;
}

bool SystemProxySettings::EvaluateScript(const std::string& address, bool autoDetect,
                                         const std::string& scriptUrl, std::string& answer)
{
    // Only this call's copy of the flag is cleared, so a script address, if there is one, is still
    // tried without detection.
    if (autoDetect && m_detectionFailed) autoDetect = false;
    if (!autoDetect && scriptUrl.empty()) return false;
    std::wstring wideAddress, wideScript;
    if (!Utf8ToUtf16(address, wideAddress) || !Utf8ToUtf16(scriptUrl, wideScript)) return false;
    // The session itself uses no proxy, because it serves to find out which proxy to use. The
    // handle closes on every return path below.
    InternetHandle session(WinHttpOpen(L"Varnel", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return false;
    // The four values limit name resolution, connecting, sending and receiving separately.
    WinHttpSetTimeouts(session.get(), kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs,
                       kScriptTimeoutMs);
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    if (autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    // Both flags may be set together; WinHTTP then tries detection first and falls back to the
    // script address. The options only point into wideScript, which must live until the call
    // returns.
    if (!scriptUrl.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = wideScript.c_str();
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    if (!WinHttpGetProxyForUrl(session.get(), wideAddress.c_str(), &options, &info)) {
        // Read at once, before another call such as the logging can replace the thread's last
        // error.
        DWORD error = GetLastError();
        // Detection that finds no WPAD is the common case (it is on by default).
        bool detectionOnly = autoDetect && scriptUrl.empty();
        // Remembered only when detection was the sole source: with a script address also given,
        // the failure may be the script's and says nothing certain about detection.
        if (detectionOnly) m_detectionFailed = true;
        WriteLog(detectionOnly ? LOG_NORMAL : LOG_WARNING,
                 "Proxy script not evaluated (error " + std::to_string(error) + ") for " + address);
        return false;
    }
    std::string proxy = TakeText(info.lpszProxy);
    // The bypass list is not used, but the block still has to be freed.
    TakeText(info.lpszProxyBypass);
    answer = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? proxy : "DIRECT";
    return true;
}
