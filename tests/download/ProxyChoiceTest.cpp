/*
 * Checks how a server address and the configured proxy settings become an ordered list of hops to
 * try. The building blocks are tested first: proxy lists, bypass lists, addresses and the binary
 * settings. ChooseRoute is then run as a whole against CaseSettings, which hands out the settings
 * of a case and records what it was asked. That way the precedence of the sources can be checked
 * whatever the test machine has configured.
 */
#include "download/ProxyChoice.h"

#include <gtest/gtest.h>

namespace {

// Turns hops into plain texts that gtest can compare and print; a hop without a proxy reads
// "DIRECT".
std::vector<std::string> Proxies(const std::vector<ProxyHop>& hops)
{
    std::vector<std::string> texts;
    for (const ProxyHop& hop : hops) texts.push_back(hop.IsDirect() ? "DIRECT" : hop.proxy);
    return texts;
}

// ---- proxy lists --------------------------------------------------------------

struct ListCase {
    const char* list;
    // The scheme of the server being fetched from, which selects among "scheme=proxy" entries:
    // "http=h:80;https=s:443" gives h:80 for http and s:443 for https.
    const char* scheme;
    // In the order they are to be tried. An empty list means nothing usable was found, which is
    // not the same as a "DIRECT" hop.
    std::vector<std::string> hops;
};

class ProxyListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ProxyListCases, Hops)
{
    const ListCase& c = GetParam();
    EXPECT_EQ(Proxies(ParseProxyList(c.list, c.scheme)), c.hops) << '"' << c.list << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyListCases,
    // clang-format off
    ::testing::Values(
        // a script's answers
        ListCase{"PROXY a.corp:8080; PROXY b.corp:3128; DIRECT", "http",
                 {"a.corp:8080", "b.corp:3128", "DIRECT"}},
        ListCase{"proxy a:8080;direct", "https", {"a:8080", "DIRECT"}},
        ListCase{"DIRECT", "http", {"DIRECT"}},
        ListCase{"DIRECT; PROXY a:1", "http", {"DIRECT"}},  // never past DIRECT
        ListCase{"SOCKS s:1080; PROXY a:8080", "http", {"a:8080"}},
        ListCase{"HTTPS t:443; HTTP h:81", "http", {"h:81"}},
        ListCase{"PROXY a", "http", {"a:80"}},
        ListCase{"PROXY [::1]:3128; DIRECT", "http", {"[::1]:3128", "DIRECT"}},
        ListCase{"", "http", {}},
        ListCase{"PROXY a:99999", "http", {}},
        // Windows' own form
        ListCase{"127.0.0.1:3128", "https", {"127.0.0.1:3128"}},
        ListCase{"a:1;b:2", "http", {"a:1", "b:2"}},
        ListCase{"a:1 b:2", "http", {"a:1", "b:2"}},
        ListCase{"http=h:80;https=s:443;ftp=f:21", "http", {"h:80"}},
        ListCase{"http=h:80;https=s:443;ftp=f:21", "https", {"s:443"}},
        ListCase{"ftp=f:21;socks=s:1080", "http", {}},
        ListCase{"http://h:8080/", "http", {"h:8080"}},
        ListCase{"https=http://s:8443", "https", {"s:8443"}},
        ListCase{"socks://s:1080", "http", {}},
        ListCase{"HTTP=H:80", "http", {"H:80"}}));
// clang-format on

// ---- bypass lists -------------------------------------------------------------

struct BypassCase {
    // Entries may be separated by semicolons, commas or blanks; one match is enough.
    const char* bypass;
    const char* scheme;
    // Without brackets even for IPv6, although a bypass entry may be written with or without them.
    const char* host;
    int port;
    bool bypassed;
};

class BypassCases : public ::testing::TestWithParam<BypassCase> {};

TEST_P(BypassCases, Named)
{
    const BypassCase& c = GetParam();
    EXPECT_EQ(IsBypassed(c.bypass, c.scheme, c.host, c.port), c.bypassed)
        << '"' << c.bypass << "\" " << c.host << ":" << c.port;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BypassCases,
    // clang-format off
    ::testing::Values(
        BypassCase{"<local>", "http", "intranet", 80, true},
        BypassCase{"<local>", "http", "pkg.example", 80, false},
        BypassCase{"<local>", "http", "::1", 80, false},
        BypassCase{"*.corp.example", "https", "pkg.corp.example", 443, true},
        BypassCase{"*.corp.example", "https", "corp.example", 443, false},
        BypassCase{"10.*", "http", "10.1.2.3", 80, true},
        BypassCase{"10.*", "http", "110.1.2.3", 80, false},
        BypassCase{"PKG.Example", "http", "pkg.example", 80, true},
        BypassCase{"a.example; <local> ,b.example", "http", "b.example", 80, true},
        BypassCase{"127.0.0.1:8080", "http", "127.0.0.1", 8080, true},
        BypassCase{"127.0.0.1:8080", "http", "127.0.0.1", 8081, false},
        BypassCase{"https://pkg.example", "http", "pkg.example", 80, false},
        BypassCase{"https://pkg.example", "https", "pkg.example", 443, true},
        BypassCase{"[::1]", "http", "::1", 8080, true},
        BypassCase{"::1", "http", "::1", 8080, true},
        BypassCase{"<-loopback>", "http", "127.0.0.1", 80, false},
        BypassCase{"", "http", "intranet", 80, false}));
// clang-format on

// ---- addresses --------------------------------------------------------------------

TEST(SplitAddress, SchemeHostAndPort)
{
    std::string scheme, host;
    int port = 0;
    // The scheme comes back in lower case and the host as written. With no port in the address,
    // the scheme supplies it, here 443.
    ASSERT_TRUE(SplitAddress("HTTPS://Pkg.Example/root/", scheme, host, port));
    EXPECT_EQ(scheme, "https");
    EXPECT_EQ(host, "Pkg.Example");
    EXPECT_EQ(port, 443);
    ASSERT_TRUE(SplitAddress("http://[::1]:8080/", scheme, host, port));
    // The brackets only fence off the port and are not part of the host.
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, 8080);
    // Refused in turn: a scheme other than http and https, no scheme at all, and a bracket that is
    // never closed.
    EXPECT_FALSE(SplitAddress("ftp://pkg.example/", scheme, host, port));
    EXPECT_FALSE(SplitAddress("pkg.example:80", scheme, host, port));
    EXPECT_FALSE(SplitAddress("http://[::1/", scheme, host, port));
}

// ---- the registry's binary settings ------------------------------------------------

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Adds a text the way the settings store it: a four-byte length, lowest byte first, then the
// characters without a terminator. "<local>" becomes 7, 0, 0, 0 and seven characters; an empty
// text is just four zeros.
void Append(std::vector<uint8_t>& bytes, const std::string& text)
{
    uint32_t length = static_cast<uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(length >> shift));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

TEST(ConnectionSettings, AsNetshAndInternetOptionsWriteThem)
{
    // netsh winhttp set proxy 127.0.0.1:3128 "<local>"
    std::vector<uint8_t> netsh = Bytes({0x28, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0});
    Append(netsh, "127.0.0.1:3128");
    Append(netsh, "<local>");
    ConnectionSettings settings;
    ASSERT_TRUE(ParseConnectionSettings(netsh, settings));
    // Masked, so the test does not depend on which other flags are set.
    EXPECT_EQ(settings.flags & kSettingsNamedProxy, kSettingsNamedProxy);
    EXPECT_EQ(settings.proxy, "127.0.0.1:3128");
    EXPECT_EQ(settings.bypass, "<local>");
    // The data stops after the bypass list; a script address that is absent reads as empty and is
    // no error.
    EXPECT_EQ(settings.scriptUrl, "");

    // netsh winhttp reset proxy: direct
    ConnectionSettings reset;
    ASSERT_TRUE(ParseConnectionSettings(
        Bytes({0x18, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), reset));
    EXPECT_EQ(reset.flags & kSettingsNamedProxy, 0u);

    // Internet Options: a script, then zeros Windows keeps after it
    std::vector<uint8_t> options = Bytes({0x46, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0});
    Append(options, "");
    Append(options, "");
    Append(options, "http://127.0.0.1:8000/proxy.pac");
    // Bytes after the last text must be tolerated, so a parser cannot insist on ending exactly at
    // the end of the data.
    options.insert(options.end(), 32, 0);
    ConnectionSettings script;
    ASSERT_TRUE(ParseConnectionSettings(options, script));
    EXPECT_EQ(script.flags & kSettingsScript, kSettingsScript);
    EXPECT_EQ(script.scriptUrl, "http://127.0.0.1:8000/proxy.pac");

    // cut short anywhere: refused, nothing read past the end
    for (size_t size = 0; size < netsh.size(); ++size) {
        // The longest cut lacks a single character: the bypass length still says 7 and only 6
        // follow, so each length has to be checked against what remains.
        std::vector<uint8_t> cut(netsh.begin(), netsh.begin() + static_cast<long>(size));
        ConnectionSettings partial;
        EXPECT_FALSE(ParseConnectionSettings(cut, partial)) << size;
    }
}

// ---- the order of the sources ------------------------------------------------------

// The settings a case gives; which sources were asked is recorded.
class CaseSettings : public ProxySettingsSource {
public:
    // What the three calls below return. All false means a source that has nothing to offer.
    bool hasUser = false, hasMachine = false, scriptAnswers = false;
    UserProxySettings user;
    MachineProxySettings machine;
    std::string scriptAnswer;
    bool userAsked = false;
    std::string scriptAskedFor;

    // Notes the call before answering, so even a look whose result goes unused is caught.
    bool UserSettings(UserProxySettings& settings) override
    {
        userAsked = true;
        settings = user;
        return hasUser;
    }
    bool MachineSettings(MachineProxySettings& settings) override
    {
        settings = machine;
        return hasMachine;
    }
    // Records the address the script is evaluated for. The two unnamed arguments are not checked.
    bool EvaluateScript(const std::string& address, bool, const std::string&,
                        std::string& answer) override
    {
        scriptAskedFor = address;
        answer = scriptAnswer;
        return scriptAnswers;
    }
};

struct OrderCase {
    const char* name;
    // False shuts out the user's settings altogether and leaves the machine's in use.
    bool signedReleases;
    CaseSettings settings;
    const char* root;
    std::vector<std::string> hops;
    // The wording the route reports for where its hops came from, compared in full.
    std::string source;
};

// Builds the settings of a case. The user's are always reported as present, so an empty set must
// itself lead on to the machine's, while the machine's count as present only with a proxy named.
// Without `scriptAnswer` the evaluation fails, which differs from a script that answers "DIRECT".
CaseSettings Settings(UserProxySettings user, MachineProxySettings machine,
                      const char* scriptAnswer = nullptr)
{
    CaseSettings settings;
    settings.hasUser = true;
    settings.user = user;
    settings.hasMachine = !machine.proxy.empty();
    settings.machine = machine;
    settings.scriptAnswers = scriptAnswer != nullptr;
    settings.scriptAnswer = scriptAnswer ? scriptAnswer : "";
    return settings;
}

const UserProxySettings kNoUserProxy{};
// The fields are automatic detection, script address, named proxy and bypass list.
const UserProxySettings kUserProxy{false, "", "user-proxy:8080", "<local>"};
// Has a named proxy beside the script, so a case can show what is used when the script gives no
// answer.
const UserProxySettings kUserScript{false, "http://wpad.corp/proxy.pac", "user-proxy:8080", ""};
// Detection with nothing to fall back on, so a failure has to lead on to the machine's proxy.
const UserProxySettings kUserDetect{true, "", "", ""};
const MachineProxySettings kNoMachineProxy{};
const MachineProxySettings kMachineProxy{"machine-proxy:3128", "*.direct.example"};

class RouteOrderCases : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RouteOrderCases, Route)
{
    // A copy, because the parameter is const and the settings record what they are asked.
    OrderCase c = GetParam();
    ServerRoute route = ChooseRoute(c.root, c.signedReleases, c.settings);
    EXPECT_EQ(Proxies(route.hops), c.hops) << c.name;
    EXPECT_EQ(route.source, c.source) << c.name;
    EXPECT_EQ(route.root, c.root);
    // Unsigned: the user's settings are not even read.
    if (!c.signedReleases) {
        // Comparing hops alone would miss settings that were read and then dropped.
        EXPECT_FALSE(c.settings.userAsked) << c.name;
    }
}

// Appended to whichever source was used, also when that is "no proxy set".
const char kUnsignedNote[] = "; the user's Internet Options are not used: releases are unsigned";

// The user's script or detection comes first, then the user's named proxy, then the machine's,
// then a direct connection. Two user settings end the search early: a bypass match, and a named
// proxy with no entry for the scheme. Both give DIRECT although a machine proxy is set, so
// "ftp=f:21" does not lead on to machine-proxy:3128.
INSTANTIATE_TEST_SUITE_P(
    Table, RouteOrderCases,
    // clang-format off
    ::testing::Values(
        OrderCase{"the script's answer, for the server's address", true,
                  Settings(kUserScript, kMachineProxy, "PROXY a:1; PROXY b:2; DIRECT"),
                  "http://pkg.example/", {"a:1", "b:2", "DIRECT"},
                  "Internet Options, script http://wpad.corp/proxy.pac"},
        OrderCase{"a script that says DIRECT", true,
                  Settings(kUserScript, kMachineProxy, "DIRECT"), "http://pkg.example/",
                  {"DIRECT"}, "Internet Options, script http://wpad.corp/proxy.pac"},
        OrderCase{"automatic detection", true, Settings(kUserDetect, kMachineProxy, "p:3"),
                  "https://pkg.example/", {"p:3"}, "Internet Options, automatic detection"},
        OrderCase{"no script answer: the named proxy", true,
                  Settings(kUserScript, kMachineProxy), "http://pkg.example/",
                  {"user-proxy:8080"}, "Internet Options"},
        OrderCase{"detection finds nothing, no named proxy: the machine's", true,
                  Settings(kUserDetect, kMachineProxy), "http://pkg.example/",
                  {"machine-proxy:3128"}, "WinHTTP machine proxy"},
        OrderCase{"the user's bypass list", true, Settings(kUserProxy, kMachineProxy),
                  "http://intranet:8080/", {"DIRECT"}, "Internet Options, bypass list"},
        OrderCase{"no user proxy: the machine's", true, Settings(kNoUserProxy, kMachineProxy),
                  "http://pkg.example/", {"machine-proxy:3128"}, "WinHTTP machine proxy"},
        OrderCase{"the machine's bypass list", true, Settings(kNoUserProxy, kMachineProxy),
                  "http://pkg.direct.example/", {"DIRECT"},
                  "WinHTTP machine proxy, bypass list"},
        OrderCase{"nothing set", true, Settings(kNoUserProxy, kNoMachineProxy),
                  "http://pkg.example/", {"DIRECT"}, "no proxy set"},
        OrderCase{"unsigned: the user's proxy is not used", false,
                  Settings(kUserProxy, kNoMachineProxy), "http://pkg.example/", {"DIRECT"},
                  std::string("no proxy set") + kUnsignedNote},
        OrderCase{"unsigned: the machine's proxy is", false,
                  Settings(kUserScript, kMachineProxy, "PROXY a:1"), "http://pkg.example/",
                  {"machine-proxy:3128"},
                  std::string("WinHTTP machine proxy") + kUnsignedNote},
        OrderCase{"a user proxy for other schemes only", true,
                  Settings(UserProxySettings{false, "", "ftp=f:21", ""}, kMachineProxy),
                  "http://pkg.example/", {"DIRECT"}, "Internet Options, no proxy for http"},
        OrderCase{"an IPv6 server", true, Settings(kUserProxy, kNoMachineProxy),
                  "http://[::1]:8080/", {"user-proxy:8080"}, "Internet Options"}));
// clang-format on

TEST(RouteOrder, TheScriptIsAskedForTheServersOwnAddress)
{
    CaseSettings settings = Settings(kUserScript, kNoMachineProxy, "PROXY a:1");
    ChooseRoute("http://primary.example:8080/", true, settings);
    // The script sees the complete address, port and final slash included, since its answer may
    // depend on any part of it.
    EXPECT_EQ(settings.scriptAskedFor, "http://primary.example:8080/");
}

TEST(ServerRoute, CurlProxyAndLogLine)
{
    // Two hops, the second a default ProxyHop, which means direct.
    ServerRoute route{"http://pkg.example/", {ProxyHop{"a:1"}, ProxyHop{}}, "Internet Options", 0, 0};
    EXPECT_EQ(route.CurlProxy(), "http://a:1");
    EXPECT_EQ(route.Describe(),
              "Proxy for http://pkg.example/ : a:1, then direct (Internet Options)");
    // Moves to the direct hop. Its proxy is an empty string, which tells libcurl to use none, even
    // if an environment variable names one.
    route.chosen = 1;
    EXPECT_EQ(route.CurlProxy(), "");
}

}  // namespace
