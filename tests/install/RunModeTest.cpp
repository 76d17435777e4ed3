// The run mode from the command-line tail: only exactly "uninstall" uninstalls.
#include <gtest/gtest.h>

#include "NarrowPaths.h"
#include "app/RunMode.h"

namespace {

struct ModeCase {
    const char* tail;
    bool uninstall;
};

TEST(RunMode, OnlyTheExactWordSelectsTheUninstaller)
{
    // clang-format off
    const ModeCase cases[] = {
        {"uninstall", true},   {"", false},          {nullptr, false},
        {"UNINSTALL", false},  {"Uninstall", false}, {"uninstall ", false},
        {" uninstall", false}, {"uninstall x", false}, {"\"uninstall\"", false},
        {"uninstal", false},   {"uninstall\t", false}, {"-uninstall", false},
    };
    // clang-format on
    for (const ModeCase& c : cases)
        EXPECT_EQ(IsUninstallCommandLine(c.tail ? WideFromAnsi(c.tail).c_str() : nullptr), c.uninstall) << (c.tail ? c.tail : "(null)");
}

}  // namespace
