/*
 * Turns proxy settings into an ordered list of hops for one server root. ChooseRoute splits the
 * root into scheme, host and port, asks the ProxySettingsSource for settings, and hands the first
 * usable ones to the text parsers, which share Pieces and SplitHostPort. An empty ProxyHop means a
 * direct connection, so a proxy text that cannot be read is dropped and never stored as an empty
 * hop. Schemes are compared in lower case, as SplitAddress delivers them. ParseConnectionSettings
 * stands apart and decodes the binary form of the settings. Nothing here keeps state between
 * calls.
 */
#include "download/ProxyChoice.h"

#include <cctype>

namespace {

constexpr int kDefaultProxyPort = 80;

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
    // the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Pieces of `text` between any of `separators`, trimmed, empty ones skipped.
std::vector<std::string> Pieces(const std::string& text, const char* separators)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    // With "<=" a text ending in a separator yields one last empty piece, which is skipped; the
    // loop ends because `end` becomes text.size() and `begin` then passes it.
    while (begin <= text.size()) {
        size_t end = text.find_first_of(separators, begin);
        if (end == std::string::npos) end = text.size();
        std::string piece = Trim(text.substr(begin, end - begin));
        if (!piece.empty()) pieces.push_back(piece);
        begin = end + 1;
    }
    return pieces;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// Splits "host:port", "[v6]:port", "host" or "[v6]"; port 0 when none.
bool SplitHostPort(const std::string& text, std::string& host, int& port)
{
    // Port 0 means "none written", so a written ":0" is refused at the end to keep the two apart.
    // On false, `host` and `port` may already have been changed.
    port = 0;
    std::string rest;
    if (StartsWith(text, "[")) {
        size_t close = text.find(']');
        if (close == std::string::npos) return false;
        // "[::1]:8080" has its "]" at 4, giving host "::1" and rest ":8080".
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        size_t colon = text.find(':');
        host = text.substr(0, colon);
        rest = colon == std::string::npos ? "" : text.substr(colon);
    }
    if (host.empty()) return false;
    if (rest.empty()) return true;
    // A colon and one to five digits: "host:" is refused, and the number stays at or below 99999,
    // so the int cannot overflow before the range check.
    if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6) return false;
    port = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
        port = port * 10 + (rest[i] - '0');
    }
    return port > 0 && port < 65536;
}

// A proxy "host[:port]" as libcurl takes it, with the default port added;
// empty when it is no host and port.
std::string ProxyAddress(const std::string& text)
{
    std::string host;
    int port = 0;
    if (!SplitHostPort(text, host, port)) return "";
    if (port == 0) port = kDefaultProxyPort;
    // SplitHostPort strips the brackets of an IPv6 host, and without them the port could not be
    // told from the address: "[::1]" becomes "[::1]:80".
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

void AddProxy(std::vector<ProxyHop>& hops, const std::string& text)
{
    std::string address = ProxyAddress(text);
    if (!address.empty()) hops.push_back(ProxyHop{address});
}

// One entry of a script's answer ("PROXY a:80", "DIRECT", "SOCKS a:1080");
// false when it is not of that form.
bool AddScriptEntry(std::vector<ProxyHop>& hops, const std::string& entry)
{
    std::vector<std::string> words = Pieces(entry, " \t");
    if (words.empty()) return false;
    std::string kind = Lower(words[0]);
    if (kind == "direct" && words.size() == 1) {
        hops.push_back(ProxyHop{});
        return true;
    }
    bool known = kind == "proxy" || kind == "http" || kind == "https" || kind == "socks" ||
                 kind == "socks4" || kind == "socks5";
    // False lets ParseProxyList try the entry in Windows' form: "a:80" is a single word of no
    // known kind and ends up there.
    if (!known || words.size() != 2) return false;
    if (kind == "proxy" || kind == "http") AddProxy(hops, words[1]);
    return true;  // a proxy of another kind is no way for these requests
}

// One entry of Windows' own form ("a:80", "http=a:80", "http://a:80").
void AddWindowsEntry(std::vector<ProxyHop>& hops, const std::string& entry,
                     const std::string& scheme)
{
    std::string value = entry;
    size_t equals = entry.find('=');
    if (equals != std::string::npos) {
        if (Lower(Trim(entry.substr(0, equals))) != scheme) return;
        value = Trim(entry.substr(equals + 1));
    }
    size_t slashes = value.find("://");
    if (slashes != std::string::npos) {
        if (Lower(value.substr(0, slashes)) != "http") return;  // a TLS or SOCKS proxy
        value = value.substr(slashes + 3);
    }
    // A slash left at the end would fail the digit check on the port and lose the proxy.
    if (!value.empty() && value.back() == '/') value.pop_back();
    AddProxy(hops, value);
}

// Whether `text` matches `pattern`, where "*" stands for any run of characters.
bool Matches(const char* pattern, const char* text)
{
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*')
        return Matches(pattern + 1, text) || (*text != '\0' && Matches(pattern, text + 1));
    return *text != '\0' && *pattern == *text && Matches(pattern + 1, text + 1);
}

bool EntryNames(std::string entry, const std::string& scheme, const std::string& host, int port)
{
    entry = Lower(entry);
    // The colon test keeps IPv6 literals, which have no dot either, from counting as local names.
    if (entry == "<local>")
        return host.find('.') == std::string::npos && host.find(':') == std::string::npos;
    if (StartsWith(entry, "<")) return false;  // <-loopback> and the like
    size_t slashes = entry.find("://");
    if (slashes != std::string::npos) {
        if (entry.substr(0, slashes) != scheme) return false;
        entry = entry.substr(slashes + 3);
    }
    std::string pattern;
    int entryPort = 0;
    // A bare IPv6 address has colons of its own and no port.
    bool bareV6 = !StartsWith(entry, "[") && entry.find(':') != entry.rfind(':');
    // "fe80::1" is taken whole as the pattern; "*:8080" has a single colon and splits into pattern
    // "*" and port 8080.
    if (bareV6)
        pattern = entry;
    else if (!SplitHostPort(entry, pattern, entryPort))
        return false;
    if (entryPort != 0 && entryPort != port) return false;
    return Matches(pattern.c_str(), Lower(host).c_str());
}

int DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

ServerRoute Direct(const std::string& root, const std::string& source)
{
    // The single empty hop is the direct way; it keeps `hops` non-empty, which ServerRoute::Chosen
    // relies on when it indexes.
    return ServerRoute{root, {ProxyHop{}}, source, 0, 0};
}

// The route of a named proxy setting and its bypass list; `source` names it.
ServerRoute NamedProxyRoute(const std::string& root, const std::string& scheme,
                            const std::string& host, int port, const std::string& proxy,
                            const std::string& bypass, const std::string& source)
{
    // The bypass list is judged first, so a bypassed host goes direct whatever the proxy text
    // holds.
    if (IsBypassed(bypass, scheme, host, port)) return Direct(root, source + ", bypass list");
    std::vector<ProxyHop> hops = ParseProxyList(proxy, scheme);
    if (hops.empty()) return Direct(root, source + ", no proxy for " + scheme);
    return ServerRoute{root, hops, source, 0, 0};
}

}  // namespace

std::string ServerRoute::CurlProxy() const
{
    const ProxyHop& hop = Chosen();
    return hop.IsDirect() ? "" : "http://" + hop.proxy;
}

std::string ServerRoute::Describe() const
{
    std::string ways;
    for (const ProxyHop& hop : hops)
        ways += (ways.empty() ? "" : ", then ") + (hop.IsDirect() ? "direct" : hop.proxy);
    return "Proxy for " + root + " : " + ways + " (" + source + ")";
}

std::vector<ProxyHop> ParseProxyList(const std::string& list, const std::string& scheme)
{
    std::vector<ProxyHop> hops;
    for (const std::string& entry : Pieces(list, ";")) {
        if (AddScriptEntry(hops, entry)) {
            // The size is checked because an accepted entry may add no hop, as "SOCKS a:1080"
            // does. "PROXY a:80; DIRECT; PROXY b:80" gives a:80, then direct.
            if (hops.size() && hops.back().IsDirect()) break;  // nothing after DIRECT is needed
            continue;
        }
        for (const std::string& piece : Pieces(entry, " \t")) AddWindowsEntry(hops, piece, scheme);
    }
    return hops;
}

bool IsBypassed(const std::string& bypass, const std::string& scheme, const std::string& host,
                int port)
{
    for (const std::string& entry : Pieces(bypass, "; ,\t"))
        if (EntryNames(entry, scheme, host, port)) return true;
    return false;
}

bool SplitAddress(const std::string& address, std::string& scheme, std::string& host, int& port)
{
    size_t slashes = address.find("://");
    if (slashes == std::string::npos) return false;
    scheme = Lower(address.substr(0, slashes));
    if (scheme != "http" && scheme != "https") return false;
    size_t begin = slashes + 3;
    std::string authority = address.substr(begin, address.find_first_of("/?#", begin) - begin);
    if (!SplitHostPort(authority, host, port)) return false;
    if (port == 0) port = DefaultPort(scheme);
    return true;
}

ServerRoute ChooseRoute(const std::string& root, bool userSettingsCount,
                        ProxySettingsSource& source)
{
    std::string scheme, host;
    int port = 0;
    if (!SplitAddress(root, scheme, host, port)) return Direct(root, "not an http address");
    UserProxySettings user;
    if (userSettingsCount && source.UserSettings(user)) {
        std::string answer;
        // An evaluated script settles the route: neither the user's bypass list nor the machine
        // proxy is consulted afterwards. Only a failed evaluation falls through to the named
        // proxy.
        if ((user.autoDetect || !user.scriptUrl.empty()) &&
            source.EvaluateScript(root, user.autoDetect, user.scriptUrl, answer)) {
            std::vector<ProxyHop> hops = ParseProxyList(answer, scheme);
            // An empty answer, or one naming only SOCKS proxies, means direct here, and a route
            // needs at least one hop.
            if (hops.empty()) hops.push_back(ProxyHop{});
            std::string how = user.scriptUrl.empty() ? "automatic detection"
                                                     : "script " + user.scriptUrl;
            return ServerRoute{root, hops, "Internet Options, " + how, 0, 0};
        }
        // A named user proxy also ends the search, even when it is bypassed or has no entry for
        // this scheme; a blank one counts as unset.
        if (!Trim(user.proxy).empty())
            return NamedProxyRoute(root, scheme, host, port, user.proxy, user.bypass,
                                   "Internet Options");
    }
    std::string unused = userSettingsCount
                             ? ""
                             : "; the user's Internet Options are not used: releases are unsigned";
    MachineProxySettings machine;
    if (source.MachineSettings(machine) && !Trim(machine.proxy).empty())
        return NamedProxyRoute(root, scheme, host, port, machine.proxy, machine.bypass,
                               "WinHTTP machine proxy" + unused);
    return Direct(root, "no proxy set" + unused);
}

// Reads the fields strictly in order through the shared offset `at`. On false, `settings` may be
// partly filled; bytes after the script's address are ignored.
bool ParseConnectionSettings(const std::vector<uint8_t>& bytes, ConnectionSettings& settings)
{
    size_t at = 0;
    auto word = [&](uint32_t& value) {
        // `at` never exceeds the size, so the subtraction cannot wrap around.
        if (bytes.size() - at < 4) return false;
        // Little-endian: 0A 01 00 00 reads as 266. The casts come before the shifts because a byte
        // would otherwise be promoted to a signed int.
        value = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                static_cast<uint32_t>(bytes[at + 2]) << 16 |
                static_cast<uint32_t>(bytes[at + 3]) << 24;
        at += 4;
        return true;
    };
    auto text = [&](std::string& value) {
        uint32_t length = 0;
        // The length is compared with the bytes that remain, not added to `at`, so a huge length
        // cannot overflow the sum.
        if (!word(length) || bytes.size() - at < length) return false;
        value.assign(reinterpret_cast<const char*>(bytes.data()) + at, length);
        at += length;
        return true;
    };
    uint32_t version = 0, counter = 0;
    // Version and counter are read only to move `at` on to the flags.
    if (!word(version) || !word(counter) || !word(settings.flags)) return false;
    if (!text(settings.proxy) || !text(settings.bypass)) return false;
    // WinHttpSettings ends here; DefaultConnectionSettings goes on.
    return at == bytes.size() || text(settings.scriptUrl);
}
