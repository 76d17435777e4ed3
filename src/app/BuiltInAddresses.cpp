/*
 * Returns the server roots, the login page and the test settings as strings, each by way of one
 * helper that takes the value compiled in unless the build reads the environment. Nothing is
 * cached, so in such a build a changed variable shows at the next call.
 */
#include "app/BuiltInAddresses.h"

#include <cstdlib>

namespace {

std::string Overridden(const char* name, const char* builtIn)
{
#if VARNEL_ADDRESS_OVERRIDES
    const char* value = std::getenv(name);
    // A variable set to empty text counts as unset, so it cannot blank out an address.
    if (value && *value) return value;
#else
    (void)name;
#endif
    return builtIn;
}

}  // namespace

std::string PrimaryServerRoot() { return Overridden("VARNEL_PRIMARY_ROOT", VARNEL_PRIMARY_ROOT); }
std::string FallbackServerRoot()
{
    return Overridden("VARNEL_FALLBACK_ROOT", VARNEL_FALLBACK_ROOT);
}
std::string LoginPageAddress() { return Overridden("VARNEL_LOGIN_URL", VARNEL_LOGIN_URL); }
std::string TestFaultRequested() { return Overridden("VARNEL_TEST_FAULT", ""); }
std::string TestSetting(TestSettingName name)
{
    switch (name) {
    case TestSettingName::ShellProcess: return Overridden("VARNEL_TEST_SHELL_PROCESS", "");
    case TestSettingName::CompletedPage: return Overridden("VARNEL_TEST_COMPLETED_PAGE", "");
    case TestSettingName::PauseAt: return Overridden("VARNEL_TEST_PAUSE_AT", "");
    case TestSettingName::PauseFile: return Overridden("VARNEL_TEST_PAUSE_FILE", "");
    case TestSettingName::HashPauseMs: return Overridden("VARNEL_TEST_HASH_PAUSE_MS", "");
    }
    return std::string();
}
