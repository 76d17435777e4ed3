// The record of the highest signed release installed: it only rises, and the
// uninstall's forget removes it.
#include "install/InstalledRelease.h"

#include <gtest/gtest.h>

namespace {

TEST(InstalledRelease, KeepsTheHighestRecordedUntilForgotten)
{
    ForgetInstalledRelease();
    EXPECT_EQ(InstalledRelease(), 0u);
    struct Step {
        uint64_t recorded;
        uint64_t kept;
    };
    // A reinstall of the same release and an older one never lower it.
    const Step steps[] = {{5, 5}, {5, 5}, {3, 5}, {7, 7}, {9999999999999999999u, 9999999999999999999u}};
    for (const Step& step : steps) {
        EXPECT_TRUE(RecordInstalledRelease(step.recorded));
        EXPECT_EQ(InstalledRelease(), step.kept) << "after recording " << step.recorded;
    }
    ForgetInstalledRelease();
    EXPECT_EQ(InstalledRelease(), 0u);
}

}  // namespace
