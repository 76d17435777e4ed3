// CPrivateText: the text on the heap, the buffers the crash report finds
// and wipes.
#include "platform/PrivateText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Whether `text`'s buffer is among the registered ranges, and holds `bytes`.
bool RegisteredHolding(const std::string& bytes)
{
    const void* start = nullptr;
    size_t size = 0;
    for (size_t i = 0; PrivateTextRange(i, &start, &size); ++i)
        if (size >= bytes.size() + 1 && std::memcmp(start, bytes.c_str(), bytes.size() + 1) == 0)
            return true;
    return false;
}

}  // namespace

TEST(PrivateText, TakesWhatFitsAndNothingLonger)
{
    CPrivateText text(8);
    EXPECT_TRUE(text.Assign("12345678"));
    EXPECT_EQ(text.Text(), "12345678");
    EXPECT_FALSE(text.Assign("123456789"));
    EXPECT_EQ(text.Text(), "");
    EXPECT_TRUE(text.Assign(""));
    EXPECT_EQ(text.Text(), "");
}

TEST(PrivateText, ItsBufferIsRegisteredUntilItGoes)
{
    const std::string session = "session=private-test-77";
    {
        CPrivateText text(64);
        ASSERT_TRUE(text.Assign(session.c_str()));
        EXPECT_TRUE(RegisteredHolding(session));
        text.Clear();
        EXPECT_EQ(text.Text(), "");
        EXPECT_FALSE(RegisteredHolding(session));
        ASSERT_TRUE(text.Assign(session.c_str()));
    }
    EXPECT_FALSE(RegisteredHolding(session));
}

TEST(PrivateText, TheCrashReportsWipeEmptiesEveryText)
{
    CPrivateText first(32);
    CPrivateText second(32);
    ASSERT_TRUE(first.Assign("first-session"));
    ASSERT_TRUE(second.Assign("second-session"));
    WipePrivateTexts();
    EXPECT_EQ(first.Text(), "");
    EXPECT_EQ(second.Text(), "");
    EXPECT_FALSE(RegisteredHolding("first-session"));
}
