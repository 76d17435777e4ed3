// The registry key owner against the real registry (a scratch key under
// HKEY_CURRENT_USER, removed afterwards).
#include <gtest/gtest.h>

#include "platform/RegKey.h"

namespace {

const wchar_t kScratchKey[] = L"Software\\VarnelTests\\RegKey";

// True while `key` is an open key of this process.
bool IsOpen(HKEY key)
{
    // Requests no data: success alone shows that the handle is open. It needs query access, which
    // both KEY_READ and KEY_ALL_ACCESS include.
    return ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

class RegKeyTest : public ::testing::Test {
protected:
    // Also runs after a failed ASSERT, so no test inherits the key from the one before. If the key
    // was never made, the delete fails and the result is ignored.
    void TearDown() override { ::RegDeleteKeyW(HKEY_CURRENT_USER, kScratchKey); }
};

TEST_F(RegKeyTest, CreateOpensAKeyTheDestructorCloses)
{
    HKEY raw = nullptr;
    {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kScratchKey, KEY_ALL_ACCESS));
        // A plain copy of the handle, to ask about it after the owner is gone.
        raw = key.Get();
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST_F(RegKeyTest, CloseTwiceClosesOnce)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kScratchKey, KEY_ALL_ACCESS));
    HKEY raw = key.Get();
    EXPECT_EQ(ERROR_SUCCESS, key.Close());
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_FALSE(key.IsOpen());
    // Closing an empty owner counts as success.
    EXPECT_EQ(ERROR_SUCCESS, key.Close());
}

TEST_F(RegKeyTest, OpenOfAMissingKeyFailsAndHoldsNothing)
{
    CRegKey key;
    // Relies on the key being absent, which TearDown of the other tests ensures.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Open(HKEY_CURRENT_USER, kScratchKey, KEY_READ));
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(RegKeyTest, DetachAndAttachHandTheKeyOver)
{
    CRegKey first;
    ASSERT_EQ(ERROR_SUCCESS, first.Create(HKEY_CURRENT_USER, kScratchKey, KEY_ALL_ACCESS));
    HKEY raw = first.Detach();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(IsOpen(raw));
    CRegKey second;
    // From here the second owner closes the key.
    second.Attach(raw);
    EXPECT_EQ(raw, second.Get());
}

TEST_F(RegKeyTest, OpeningAgainClosesTheKeyHeldBefore)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kScratchKey, KEY_ALL_ACCESS));
    HKEY before = key.Get();
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, kScratchKey, KEY_READ));
    // The system may give the reopened key the value just freed, and the old value would then be
    // open again as the new key. Only an old value that is open and differs from the current one
    // means the first key was not closed.
    EXPECT_FALSE(IsOpen(before) && before != key.Get());
    EXPECT_TRUE(IsOpen(key.Get()));
}

}  // namespace
