// The critical section and its scoped lock: a lock excludes other threads
// for exactly its scope.
#include <gtest/gtest.h>

#include <thread>

#include "platform/CriticalSection.h"

namespace {

// Whether another thread could enter `section` right now.
bool FreeForAnotherThread(CriticalSection& section)
{
    bool entered = false;
    std::thread other([&] {
        entered = section.TryEnter();
        if (entered) section.Leave();
    });
    other.join();
    return entered;
}

TEST(CriticalSection, ScopedLockHoldsTheSectionForItsScopeOnly)
{
    CriticalSection section;
    {
        ScopedLock held(section);
        EXPECT_FALSE(FreeForAnotherThread(section));
    }
    EXPECT_TRUE(FreeForAnotherThread(section));
}

TEST(CriticalSection, CountersUnderTheLockLoseNoIncrement)
{
    CriticalSection section;
    long counter = 0;
    auto add = [&] {
        for (int i = 0; i < 100000; ++i) {
            ScopedLock held(section);
            long seen = counter;
            counter = seen + 1;
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(200000, counter);
}

}  // namespace
