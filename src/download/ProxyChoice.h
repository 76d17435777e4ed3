// Which proxy, if any, the requests to one package server go through: the
// player's Internet Options (only when the build takes signed releases
// only), else the machine-wide WinHTTP proxy, else none. The settings
// themselves are read through ProxySettingsSource (SystemProxySettings on
// Windows); everything here is plain text work, so the tests can give it
// any settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One way to a server: through the HTTP proxy "host:port", or direct.
struct ProxyHop {
    std::string proxy;  // empty: direct
    bool IsDirect() const { return proxy.empty(); }
    bool operator==(const ProxyHop& other) const { return proxy == other.proxy; }
};

// The ways to one server for a round, in the order they are tried, where
// they came from, and the one the round's requests take once one of them
// has delivered.
struct ServerRoute {
    std::string root;
    std::vector<ProxyHop> hops;  // never empty
    std::string source;          // for the log: "Internet Options, script <url>", ...
    size_t chosen = 0;
    // The status of a chosen proxy that asked for a login the program
    // cannot give (0: none did): the round ends.
    long loginRefused = 0;
    const ProxyHop& Chosen() const { return hops[chosen < hops.size() ? chosen : 0]; }
    // The text for CURLOPT_PROXY: "" for direct, else "http://host:port".
    std::string CurlProxy() const;
    // "Proxy for <root> : <hop>, then <hop> (<source>)".
    std::string Describe() const;
};

// The player's Internet Options, as WinHttpGetIEProxyConfigForCurrentUser
// gives them.
struct UserProxySettings {
    bool autoDetect = false;
    std::string scriptUrl;  // the configuration script (PAC), or empty
    std::string proxy;      // "host:port" or "http=host:port;https=host:port"
    std::string bypass;     // "<local>;*.example.com;10.*"
};

// The machine-wide WinHTTP proxy (netsh winhttp set proxy).
struct MachineProxySettings {
    std::string proxy;  // empty: direct
    std::string bypass;
};

// Where the settings come from. Each call is false when the settings could
// not be read or evaluated (then the next source in the order counts).
class ProxySettingsSource {
public:
    virtual ~ProxySettingsSource() = default;
    virtual bool UserSettings(UserProxySettings& settings) = 0;
    virtual bool MachineSettings(MachineProxySettings& settings) = 0;
    // Runs automatic detection (WPAD) or the script for `address`; `answer`
    // is the proxy list it names ("" or "DIRECT" for direct).
    virtual bool EvaluateScript(const std::string& address, bool autoDetect,
                                const std::string& scriptUrl, std::string& answer) = 0;
};

// The route to the server at `root` ("http://host:port/" or https), in the
// order: Internet Options (when `userSettingsCount`: automatic detection
// and the script evaluated for the root, else the named proxy and its
// bypass list), the machine-wide WinHTTP proxy with its bypass list, direct.
ServerRoute ChooseRoute(const std::string& root, bool userSettingsCount,
                        ProxySettingsSource& source);

// A proxy list as a script answers ("PROXY a:8080; PROXY b:3128; DIRECT")
// or as Windows keeps it ("a:8080", "a:8080;b:8080", per scheme
// "http=a:80;https=b:443", entries may start with "http://"), for requests
// of `scheme`. Entries of other kinds (SOCKS, other schemes) are left out;
// a proxy without a port gets 80. Empty when nothing applies (direct).
std::vector<ProxyHop> ParseProxyList(const std::string& list, const std::string& scheme);

// Whether a bypass list ("<local>;*.corp.example;10.*;http://host:8080",
// separated by ";", "," or blanks) names `host` (port `port`) for `scheme`:
// "<local>" names every host without a dot, "*" stands for any run of
// characters, an entry with a port names that port only, case does not matter.
bool IsBypassed(const std::string& bypass, const std::string& scheme, const std::string& host,
                int port);

// The scheme, host (an IPv6 literal without its brackets) and port (the
// scheme's default when none is written) of an address; false when it is
// not an http or https address.
bool SplitAddress(const std::string& address, std::string& scheme, std::string& host, int& port);

// The registry's binary form of proxy settings, as Internet Options writes
// DefaultConnectionSettings and netsh writes WinHttpSettings: a 32-bit
// version, a counter, the flags (kSettingsNamedProxy, kSettingsScript,
// kSettingsAutoDetect), then length-prefixed texts: the proxy, the bypass
// list and (Internet Options only) the script's address. False when the
// bytes are cut short.
struct ConnectionSettings {
    uint32_t flags = 0;
    std::string proxy, bypass, scriptUrl;
};
constexpr uint32_t kSettingsNamedProxy = 2;
constexpr uint32_t kSettingsScript = 4;
constexpr uint32_t kSettingsAutoDetect = 8;
bool ParseConnectionSettings(const std::vector<uint8_t>& bytes, ConnectionSettings& settings);
