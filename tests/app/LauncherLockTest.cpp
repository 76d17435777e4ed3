// One launcher at a time: the lock and the way to the running window.
#include "app/LauncherLock.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/VarnelDlg.h"

namespace {

TEST(LauncherLock, OnlyTheFirstHolderUntilItEnds)
{
    auto first = std::make_unique<LauncherLock>();
    ASSERT_TRUE(first->Held());
    {
        LauncherLock second;  // another start while the first runs
        EXPECT_FALSE(second.Held());
    }
    EXPECT_FALSE(LauncherLock().Held()) << "a failed try must not release the holder's lock";
    first.reset();
    EXPECT_TRUE(LauncherLock().Held()) << "the lock goes with its holder";
}

TEST(LauncherLock, ASecondStartRestoresTheRunningWindowOrGivesUpWhenNoneAppears)
{
    EXPECT_FALSE(BringRunningLauncherToFront(300));  // no launcher window: gives up
    HWND window = CreateWindowExW(0, CVarnelDlg::kWindowClass, CVarnelDlg::kWindowTitle,
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    EXPECT_TRUE(BringRunningLauncherToFront(0));
    EXPECT_FALSE(IsIconic(window));
    DestroyWindow(window);
}

}  // namespace
