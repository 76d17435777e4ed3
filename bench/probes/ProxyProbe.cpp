// Probe: what Wine's WinHTTP and SSPI show of the proxy settings the
// launcher reads (bench/probes/proxy_probe.sh runs it):
// - the Internet Options as WinHttpGetIEProxyConfigForCurrentUser gives them;
// - WinHttpGetDefaultProxyConfiguration, which the launcher does not call
//   (Wine's takes http_proxy from the environment when no machine proxy is set);
// - a configuration script, and automatic detection, evaluated for an
//   address (WinHttpGetProxyForUrl);
// - whether SSPI gives the current user's NTLM and Negotiate credentials and
//   a first login message, as libcurl asks for them at a proxy's 407.
// Usage: proxy_probe [<script url> <address>]. Prints one line per check.
#include <windows.h>
#include <winhttp.h>
#define SECURITY_WIN32
#include <security.h>

#include <cstdio>

namespace {

const wchar_t* Text(const wchar_t* text) { return text ? text : L"(none)"; }

void ShowUserSettings()
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        std::printf("internet options: error %lu\n", GetLastError());
        return;
    }
    std::printf("internet options: detect %d, script %ls, proxy %ls, bypass %ls\n",
                config.fAutoDetect, Text(config.lpszAutoConfigUrl), Text(config.lpszProxy),
                Text(config.lpszProxyBypass));
}

void ShowDefaultConfiguration()
{
    WINHTTP_PROXY_INFO info = {};
    if (!WinHttpGetDefaultProxyConfiguration(&info)) {
        std::printf("default configuration: error %lu\n", GetLastError());
        return;
    }
    std::printf("default configuration: access %lu, proxy %ls, bypass %ls\n", info.dwAccessType,
                Text(info.lpszProxy), Text(info.lpszProxyBypass));
}

// `script` null: automatic detection (WPAD over DHCP and DNS).
void ShowScriptAnswer(const wchar_t* script, const wchar_t* address)
{
    HINTERNET session = WinHttpOpen(L"probe", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    options.dwFlags = script ? WINHTTP_AUTOPROXY_CONFIG_URL : WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags =
        script ? 0 : WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    options.lpszAutoConfigUrl = script;
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    DWORD began = GetTickCount();
    if (WinHttpGetProxyForUrl(session, address, &options, &info))
        std::printf("%s answer for %ls: access %lu, proxy \"%ls\" (%lu ms)\n",
                    script ? "script" : "detection", address, info.dwAccessType,
                    Text(info.lpszProxy), GetTickCount() - began);
    else
        std::printf("%s answer for %ls: error %lu (%lu ms)\n", script ? "script" : "detection",
                    address, GetLastError(), GetTickCount() - began);
    WinHttpCloseHandle(session);
}

void ShowLogin(const wchar_t* package)
{
    CredHandle credentials;
    TimeStamp expiry;
    SECURITY_STATUS status =
        AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(package), SECPKG_CRED_OUTBOUND,
                                  nullptr, nullptr, nullptr, nullptr, &credentials, &expiry);
    if (status != SEC_E_OK) {
        std::printf("sspi %ls: credentials 0x%08lx\n", package, static_cast<unsigned long>(status));
        return;
    }
    char token[4096];
    SecBuffer out = {sizeof token, SECBUFFER_TOKEN, token};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, &out};
    CtxtHandle context;
    ULONG attributes = 0;
    status = InitializeSecurityContextW(&credentials, nullptr, const_cast<wchar_t*>(L"HTTP/proxy"),
                                        ISC_REQ_CONFIDENTIALITY, 0, SECURITY_NATIVE_DREP, nullptr,
                                        0, &context, &outDesc, &attributes, &expiry);
    std::printf("sspi %ls: credentials ok, first message 0x%08lx (%lu bytes)\n", package,
                static_cast<unsigned long>(status), out.cbBuffer);
    if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) DeleteSecurityContext(&context);
    FreeCredentialsHandle(&credentials);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    ShowUserSettings();
    ShowDefaultConfiguration();
    if (argc >= 3) ShowScriptAnswer(argv[1], argv[2]);
    ShowScriptAnswer(nullptr, L"http://pkg.invalid/Download.cfg");
    ShowLogin(L"NTLM");
    ShowLogin(L"Negotiate");
    return 0;
}
