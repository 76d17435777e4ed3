// The handler interface's default bodies: what the running program answers
// the browser, since the main window overrides none of them.
#include <windows.h>

#include <mshtmhst.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "web/Html_Host_Handlers.h"

namespace {

// Overrides nothing, so every call in these tests runs the base class's own body.
struct DefaultHandlers : CHtml_Host_Handlers {};

TEST(HtmlHostHandlers, GetHostInfoSetsFlagsAndDoubleClickAndLeavesTheRest)
{
    DefaultHandlers handlers;
    // Left uninitialised on purpose: each field then gets a marker, so that a field the handler
    // writes can be told from one it leaves alone.
    DOCHOSTUIINFO info;
    info.cbSize = sizeof info;
    info.dwFlags = 0xFFFFFFFF;
    info.dwDoubleClick = 0xFFFFFFFF;
    // Marker addresses that are compared and never read through.
    info.pchHostCss = reinterpret_cast<OLECHAR*>(0x1234);
    info.pchHostNS = reinterpret_cast<OLECHAR*>(0x5678);
    EXPECT_EQ(handlers.GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, 0x4000Cu);
    EXPECT_EQ(info.dwDoubleClick, 0u);
    EXPECT_EQ(info.cbSize, sizeof info);
    EXPECT_EQ(info.pchHostCss, reinterpret_cast<OLECHAR*>(0x1234));
    EXPECT_EQ(info.pchHostNS, reinterpret_cast<OLECHAR*>(0x5678));
}

TEST(HtmlHostHandlers, OptionKeyPathIsHandedOverInTaskMemory)
{
    DefaultHandlers handlers;
    EXPECT_EQ(handlers.GetOptionKeyPath(nullptr, 0), E_INVALIDARG);

    LPOLESTR key = nullptr;
    ASSERT_EQ(handlers.GetOptionKeyPath(&key, 0), S_OK);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(std::wstring(key), L"Software\\CHtmlDialog");
    // Works only if the handler took the string from the COM task allocator. A literal or memory
    // from new would be wrong here, because the browser frees it in the same way.
    CoTaskMemFree(key);  // the receiver's duty; must not crash
}

// Task memory allocated by the handler is counted by a spy on the task
// allocator: a null key pointer must allocate nothing.
class AllocationSpy : public IMallocSpy {
public:
    // Counts every task allocation made while the spy is registered, whoever makes it.
    ULONG allocations = 0;
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers instead of a real count: the spy lives on the test's stack and must not delete
    // itself on a last Release.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD_(SIZE_T, PreAlloc)(SIZE_T size) override
    {
        // The size goes back unchanged. The spy adds no header of its own, which is why the other
        // hooks can return their block pointers as they are.
        ++allocations;
        return size;
    }
    STDMETHOD_(void*, PostAlloc)(void* block) override { return block; }
    STDMETHOD_(void*, PreFree)(void* block, BOOL) override { return block; }
    STDMETHOD_(void, PostFree)(BOOL) override {}
    STDMETHOD_(SIZE_T, PreRealloc)(void* block, SIZE_T size, void** newBlock, BOOL) override
    {
        *newBlock = block;
        return size;
    }
    STDMETHOD_(void*, PostRealloc)(void* block, BOOL) override { return block; }
    STDMETHOD_(void*, PreGetSize)(void* block, BOOL) override { return block; }
    STDMETHOD_(SIZE_T, PostGetSize)(SIZE_T size, BOOL) override { return size; }
    STDMETHOD_(void*, PreDidAlloc)(void* block, BOOL) override { return block; }
    // Passes on the allocator's own verdict about who owns the block.
    STDMETHOD_(int, PostDidAlloc)(void*, BOOL, int actual) override { return actual; }
    STDMETHOD_(void, PreHeapMinimize)() override {}
    STDMETHOD_(void, PostHeapMinimize)() override {}
};

TEST(HtmlHostHandlers, NullKeyPointerAllocatesNothing)
{
    AllocationSpy spy;
    // From here until the revoke the spy sees the task allocations of the whole process, so the
    // stretch between is kept short.
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
    DefaultHandlers handlers;
    EXPECT_EQ(handlers.GetOptionKeyPath(nullptr, 0), E_INVALIDARG);
    // The counter keeps running, so its value is copied after each step: 0 after the null pointer,
    // then 1 once a key has been handed out.
    ULONG afterNull = spy.allocations;
    LPOLESTR key = nullptr;
    EXPECT_EQ(handlers.GetOptionKeyPath(&key, 0), S_OK);
    ULONG afterKey = spy.allocations;
    // Freed before the revoke, because COM keeps a spy registered while blocks allocated under it
    // are still outstanding, and this one dies with the test.
    CoTaskMemFree(key);
    CoRevokeMallocSpy();
    EXPECT_EQ(afterNull, 0u);
    EXPECT_EQ(afterKey, 1u);  // the spy sees the allocations it must
}

TEST(HtmlHostHandlers, ShowMessageShowsAnOwnerlessBoxTitledCaptionAndStoresItsAnswer)
{
    // The watcher has to run before the box appears, since ShowMessage blocks until it is
    // answered. It is told to press NO, which must come back as IDNO.
    BoxWatcher watcher("NO");
    ASSERT_TRUE(watcher.Started());
    HWND someWindow = GetDesktopWindow();  // the browser's window is not used
    DefaultHandlers handlers;
    LRESULT answer = 0;
    wchar_t text[] = L"Alert \x4F60\x597D";
    wchar_t caption[] = L"Page caption";
    EXPECT_EQ(handlers.ShowMessage(someWindow, text, caption, MB_YESNO | MB_ICONQUESTION, nullptr,
                                   0, &answer),
              S_OK);
    EXPECT_EQ(answer, IDNO);
    ASSERT_TRUE(watcher.WaitForBoxes(1));
    SeenBox box = watcher.Boxes().at(0);
    EXPECT_EQ(box.caption, "Caption");
    // The watcher reports UTF-8, so the two wide characters must survive the trip through the box
    // unharmed.
    EXPECT_EQ(box.text, u8"Alert 你好");
    EXPECT_EQ(box.owner, "ownerless");
    // The icon shows that the type flags reach the box and not only the text.
    EXPECT_EQ(box.icon, "question");
}

TEST(HtmlHostHandlers, TheRemainingDefaultsAnswerAsTheBrowserExpects)
{
    DefaultHandlers handlers;
    MSG message = {};
    POINT point = {};
    // Pairs each default with its exact code. S_OK and S_FALSE both count as success, so SUCCEEDED
    // could not tell them apart.
    struct Case {
        const char* operation;
        std::function<HRESULT()> call;
        HRESULT expected;
    } cases[] = {
        {"OnDocWindowActivate", [&] { return handlers.OnDocWindowActivate(TRUE); }, E_NOTIMPL},
        {"EnableModeless", [&] { return handlers.EnableModeless(TRUE); }, E_NOTIMPL},
        {"OnFrameWindowActivate", [&] { return handlers.OnFrameWindowActivate(TRUE); }, E_NOTIMPL},
        {"HideUI", [&] { return handlers.HideUI(); }, S_OK},
        {"UpdateUI", [&] { return handlers.UpdateUI(); }, S_OK},
        {"ResizeBorder", [&] { return handlers.ResizeBorder(nullptr, nullptr, TRUE); }, E_NOTIMPL},
        {"ShowContextMenu", [&] { return handlers.ShowContextMenu(0, &point, nullptr, nullptr); },
         E_NOTIMPL},
        {"ShowUI", [&] { return handlers.ShowUI(0, nullptr, nullptr, nullptr, nullptr); },
         E_NOTIMPL},
        {"TranslateAccelerator",
         [&] { return handlers.TranslateAccelerator(&message, nullptr, 0); }, S_FALSE},
        {"ShowHelp", [&] { return handlers.ShowHelp(nullptr, nullptr, 0, 0, point, nullptr); },
         E_NOTIMPL},
    };
    // S_FALSE from TranslateAccelerator tells the browser that the host did not use the key, so
    // the page still gets it; S_OK would swallow it.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.operation;
}

TEST(HtmlHostHandlers, OutParametersOfTheDefaults)
{
    DefaultHandlers handlers;
    // Every out variable starts with a made-up address, which shows whether the default clears it
    // or leaves it alone.
    IDataObject* dataObject = reinterpret_cast<IDataObject*>(0x10);
    EXPECT_EQ(handlers.FilterDataObject(nullptr, &dataObject), E_NOTIMPL);
    EXPECT_EQ(dataObject, nullptr);

    IDropTarget* dropTarget = reinterpret_cast<IDropTarget*>(0x20);
    EXPECT_EQ(handlers.GetDropTarget(nullptr, &dropTarget), E_NOTIMPL);
    // Unlike the data object above and the external object below, the drop target is left
    // untouched; E_NOTIMPL alone tells the browser to keep its own.
    EXPECT_EQ(dropTarget, reinterpret_cast<IDropTarget*>(0x20));

    IDispatch* external = reinterpret_cast<IDispatch*>(0x30);
    EXPECT_EQ(handlers.GetExternal(&external), E_NOTIMPL);
    EXPECT_EQ(external, nullptr);

    OLECHAR* urlOut = reinterpret_cast<OLECHAR*>(0x40);
    wchar_t urlIn[] = L"http://127.0.0.1/";
    EXPECT_EQ(handlers.TranslateUrl(0, urlIn, &urlOut), E_NOTIMPL);
    // The translated URL is not written either, so a caller must go by the result code and not by
    // the pointer.
    EXPECT_EQ(urlOut, reinterpret_cast<OLECHAR*>(0x40));

    handlers.OnAppLink(12, "abc");  // does nothing, and must not fail
}

}  // namespace
