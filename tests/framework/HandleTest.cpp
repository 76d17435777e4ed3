// The kernel handle owners: each flavour starts at its API's "no handle",
// closes once however often Close is called, and hands handles over through
// Attach and Detach.
#include <gtest/gtest.h>

#include "platform/Handle.h"

namespace {

// True while `handle` names an open kernel object of this process.
bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    // Only the call's success matters; the flags are not used.
    return ::GetHandleInformation(handle, &flags) != FALSE;
}

// Unnamed, so each call makes a separate object whose only handle is the one returned.
HANDLE NewEvent() { return ::CreateEventA(nullptr, TRUE, FALSE, nullptr); }

TEST(Handle, EachFlavourStartsAtItsNoHandleValue)
{
    CHandle thread;
    CFileHandle file;
    EXPECT_EQ(nullptr, thread.Get());
    EXPECT_FALSE(thread.IsValid());
    // CreateFile reports failure with INVALID_HANDLE_VALUE, where calls such as CreateEvent return
    // null, so the two owners need different empty values.
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.Get());
    EXPECT_FALSE(file.IsValid());
}

TEST(Handle, DestructorClosesTheHandle)
{
    HANDLE raw = NewEvent();
    ASSERT_TRUE(IsOpen(raw));
    {
        CHandle owner(raw);
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(Handle, CloseTwiceClosesOnceAndLeavesTheOwnerEmpty)
{
    CHandle owner(NewEvent());
    // Copied before Close, because the owner no longer knows the value afterwards.
    HANDLE raw = owner.Get();
    EXPECT_TRUE(owner.Close());
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_FALSE(owner.IsValid());
    EXPECT_TRUE(owner.Close());  // nothing held: no second CloseHandle
}

TEST(Handle, DetachHandsTheHandleOverOpen)
{
    CHandle first(NewEvent());
    HANDLE raw = first.Detach();
    EXPECT_FALSE(first.IsValid());
    EXPECT_TRUE(IsOpen(raw));
    CHandle second;
    // The second owner now closes the event at the end of the test; after Detach nobody else
    // would.
    second.Attach(raw);
    EXPECT_EQ(raw, second.Get());
}

TEST(Handle, AttachClosesTheHandleHeldBefore)
{
    CHandle owner(NewEvent());
    HANDLE before = owner.Get();
    // The new event is created while the old one is still open, so their values differ and the
    // check on the old handle cannot meet a reused value.
    owner.Attach(NewEvent());
    EXPECT_FALSE(IsOpen(before));
    EXPECT_TRUE(IsOpen(owner.Get()));
}

TEST(Handle, MoveLeavesTheSourceEmpty)
{
    CHandle source(NewEvent());
    HANDLE raw = source.Get();
    CHandle target(std::move(source));
    EXPECT_FALSE(source.IsValid());
    EXPECT_EQ(raw, target.Get());
    CHandle other;
    other = std::move(target);
    EXPECT_FALSE(target.IsValid());
    // Two moves, by construction and by assignment, and the handle was closed by neither.
    EXPECT_TRUE(IsOpen(raw));
}

TEST(Handle, FailedCreateFileLeavesAnEmptyFileHandle)
{
    CFileHandle file(::CreateFileA("Z:\\no\\such\\folder\\file.bin", GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(file.Close());
}

TEST(Handle, DestructorKeepsTheCallersLastError)
{
    {
        // This owner dies after the error code is set, so its CloseHandle runs between the failure
        // and the caller's look at GetLastError. The destructor must leave the code as it found
        // it.
        CHandle owner(NewEvent());
        ::SetLastError(ERROR_DISK_FULL);
    }
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), ::GetLastError());
}

TEST(Handle, ProcessHandlesTakeBothHandlesOfAStart)
{
    PROCESS_INFORMATION info{};
    // Events serve as both handles, as the owner only has to close them; no process is started.
    info.hProcess = NewEvent();
    info.hThread = NewEvent();
    {
        CProcessHandles handles;
        handles.Attach(info);
        EXPECT_EQ(info.hProcess, handles.process.Get());
        EXPECT_EQ(info.hThread, handles.thread.Get());
    }
    // info still holds the plain values after Attach, which lets the test ask about them once the
    // owners are gone.
    EXPECT_FALSE(IsOpen(info.hProcess));
    EXPECT_FALSE(IsOpen(info.hThread));
}

}  // namespace
