// The proxy settings as Windows keeps them: the player's Internet Options
// through WinHTTP, the machine-wide WinHTTP proxy read from the registry
// value that netsh writes, and the configuration script (or automatic
// detection) run by WinHTTP. One object per round: a detection that found
// nothing is not repeated for the second server.
#pragma once

#include "download/ProxyChoice.h"

class SystemProxySettings : public ProxySettingsSource {
public:
    // The script's download and run may take this long at most.
    static constexpr int kScriptTimeoutMs = 10000;

    bool UserSettings(UserProxySettings& settings) override;
    // HKLM\...\Internet Settings\Connections\WinHttpSettings, read here
    // rather than through WinHttpGetDefaultProxyConfiguration: Wine's takes
    // http_proxy from the environment when the value is missing, and the
    // environment must not choose the elevated program's proxy.
    bool MachineSettings(MachineProxySettings& settings) override;
    bool EvaluateScript(const std::string& address, bool autoDetect,
                        const std::string& scriptUrl, std::string& answer) override;

private:
    bool m_detectionFailed = false;
};
