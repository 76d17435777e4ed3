// The COM pointer holder: exactly one Release per reference it holds.
#include <gtest/gtest.h>

#include <unknwn.h>

#include "platform/ComPtr.h"

namespace {

// An object that counts its references and never frees itself.
class CountedObject : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        // The caller of a successful query owns a reference of its own, so a fresh object goes
        // from 1 to 2 here.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // The objects live on the stack, so the count stays readable after it reaches 0. One Release
    // too many would wrap the unsigned count to a huge value and fail the comparison with 0.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    ULONG references = 1;  // the creator's
};

TEST(ComPtr, DestructorReleasesTheReferenceHeld)
{
    CountedObject object;
    {
        CComPtr<IUnknown> holder;
        // Attach takes over the creator's reference without an AddRef, so the count goes from 1
        // straight to 0 when the holder dies.
        holder.Attach(&object);
        EXPECT_EQ(&object, holder.Get());
    }
    EXPECT_EQ(0u, object.references);
}

TEST(ComPtr, ResetTwiceReleasesOnce)
{
    CountedObject object;
    CComPtr<IUnknown> holder;
    holder.Attach(&object);
    holder.Reset();
    holder.Reset();
    EXPECT_EQ(0u, object.references);
    EXPECT_FALSE(holder);
}

TEST(ComPtr, DetachHandsTheReferenceToTheCaller)
{
    CountedObject object;
    {
        CComPtr<IUnknown> holder;
        holder.Attach(&object);
        EXPECT_EQ(&object, holder.Detach());
    }
    EXPECT_EQ(1u, object.references);
}

TEST(ComPtr, ReceiveTakesTheReferenceOfAQueryAndReleasesTheOldOne)
{
    CountedObject first, second;
    CComPtr<IUnknown> holder;
    holder.Attach(&first);
    // ReceiveVoid has to let go of the first object before the query writes the new pointer. The
    // second object then counts 2: the creator's reference and the holder's.
    ASSERT_EQ(S_OK, second.QueryInterface(IID_IUnknown, holder.ReceiveVoid()));
    EXPECT_EQ(0u, first.references);
    EXPECT_EQ(2u, second.references);
    holder.Reset();
    EXPECT_EQ(1u, second.references);
}

TEST(ComPtr, MoveHandsTheReferenceOverWithoutAddRefOrRelease)
{
    CountedObject object;
    CComPtr<IUnknown> source;
    source.Attach(&object);
    CComPtr<IUnknown> target(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_EQ(1u, object.references);
    // Assigning an empty holder releases what the target held.
    target = CComPtr<IUnknown>();
    EXPECT_EQ(0u, object.references);
}

}  // namespace
