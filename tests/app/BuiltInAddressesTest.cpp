// The shipping form of the built-in addresses (made without the environment
// overrides): variables of the same names change nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/BuiltInAddresses.h"

namespace {

TEST(BuiltInAddresses, TheShippingBuildTakesNoAddressFromTheEnvironment)
{
    struct Case {
        const char* variable;
        std::string (*address)();
        const char* builtIn;
    };
    // clang-format off
    const Case cases[] = {
        {"VARNEL_PRIMARY_ROOT",  PrimaryServerRoot,  BUILT_IN_PRIMARY_ROOT},
        {"VARNEL_FALLBACK_ROOT", FallbackServerRoot, BUILT_IN_FALLBACK_ROOT},
        {"VARNEL_LOGIN_URL",     LoginPageAddress,   BUILT_IN_LOGIN_URL},
    };
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_EQ(_putenv_s(c.variable, "http://127.0.0.1:9/planted/"), 0) << c.variable;
        EXPECT_EQ(c.address(), c.builtIn) << c.variable;
        _putenv_s(c.variable, "");
    }
}

}  // namespace
