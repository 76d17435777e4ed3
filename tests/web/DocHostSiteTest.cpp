// The browser's client site: its two host interface parts, their shared
// identity and reference count, and their forwarding of every call to the
// handler, which the manager binds to each site it makes.
#include <windows.h>

#include <mshtmhst.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/DocHostOccManager.h"
#include "web/DocHostSite.h"

namespace {

// The high bit is clear, so this is a success code, yet not S_OK. A site that swapped the
// handler's answer for a plain S_OK or an error would fail the equality checks.
const HRESULT kHandlerResult = 0x00041234;  // what no default returns

// Records each call with its first argument and answers kHandlerResult.
struct RecordingHandlers : CHtml_Host_Handlers {
    // The two vectors grow together in Record: entry i of both belongs to the same call, so they
    // must also be cleared together.
    std::vector<std::string> calls;
    std::vector<const void*> firstArguments;

    HRESULT Record(const char* name, const void* first)
    {
        calls.push_back(name);
        firstArguments.push_back(first);
        return kHandlerResult;
    }
    // Packs an integer into a pointer so that ids, flags and real pointers fit one vector and
    // compare with one operator. TRUE becomes the pointer value 1. The result is only compared,
    // never dereferenced.
    static const void* Value(UINT_PTR v) { return reinterpret_cast<const void*>(v); }

    HRESULT OnDocWindowActivate(BOOL a) override { return Record("OnDocWindowActivate", Value(a)); }
    HRESULT EnableModeless(BOOL e) override { return Record("EnableModeless", Value(e)); }
    HRESULT FilterDataObject(IDataObject* d, IDataObject**) override
    {
        return Record("FilterDataObject", d);
    }
    HRESULT OnFrameWindowActivate(BOOL a) override
    {
        return Record("OnFrameWindowActivate", Value(a));
    }
    HRESULT GetDropTarget(IDropTarget* d, IDropTarget**) override
    {
        return Record("GetDropTarget", d);
    }
    // Records the address of the caller's out variable, not its content. The recorder writes
    // nothing through its out parameters, so what it proves is that the same address arrived.
    HRESULT GetExternal(IDispatch** e) override { return Record("GetExternal", e); }
    HRESULT GetHostInfo(DOCHOSTUIINFO* i) override { return Record("GetHostInfo", i); }
    HRESULT GetOptionKeyPath(LPOLESTR* k, DWORD) override { return Record("GetOptionKeyPath", k); }
    HRESULT HideUI() override { return Record("HideUI", nullptr); }
    HRESULT ResizeBorder(const RECT* b, IOleInPlaceUIWindow*, BOOL) override
    {
        return Record("ResizeBorder", b);
    }
    HRESULT ShowContextMenu(DWORD id, POINT*, IUnknown*, IDispatch*) override
    {
        return Record("ShowContextMenu", Value(id));
    }
    HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                   IOleInPlaceUIWindow*) override
    {
        return Record("ShowUI", Value(id));
    }
    HRESULT TranslateAccelerator(MSG* m, const GUID*, DWORD) override
    {
        return Record("TranslateAccelerator", m);
    }
    HRESULT TranslateUrl(DWORD t, OLECHAR*, OLECHAR**) override
    {
        return Record("TranslateUrl", Value(t));
    }
    HRESULT UpdateUI() override { return Record("UpdateUI", nullptr); }
    HRESULT ShowHelp(HWND w, LPOLESTR, UINT, DWORD, POINT, IDispatch*) override
    {
        return Record("ShowHelp", w);
    }
    HRESULT ShowMessage(HWND w, LPOLESTR, LPOLESTR, DWORD, LPOLESTR, DWORD, LRESULT*) override
    {
        return Record("ShowMessage", w);
    }
};

// Gives each test one site made by a manager that already knows the recording handler. A test may
// take further references, but must give them back so that TearDown releases the last one.
class DocHostSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler must be set before CreateSite, because the site is bound to the manager's
        // handler when it is made.
        m_manager.m_handler = &m_handlers;
        // This downcast is unchecked; the first test confirms the site's real type with a
        // dynamic_cast.
        m_site = static_cast<CDocHostSite*>(m_manager.CreateSite(nullptr));
        ASSERT_NE(m_site, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, hence the null test.
        if (m_site != nullptr) m_site->ExternalRelease();  // the container's reference
    }

    // Asks for an interface by its uuid and returns null on refusal. A pointer that is not null
    // carries a reference, which the caller must release.
    template <class Interface>
    Interface* Query(IUnknown* from)
    {
        void* object = nullptr;
        if (FAILED(from->QueryInterface(__uuidof(Interface), &object))) return nullptr;
        return static_cast<Interface*>(object);
    }
    // The site's reference count, read by a balanced AddRef/Release pair.
    ULONG References()
    {
        // ExternalAddRef returns the count after the increment: a site held once answers 2, the
        // pair is balanced, and 2 - 1 gives the 1 that was there before.
        ULONG count = m_site->ExternalAddRef();
        m_site->ExternalRelease();
        return count - 1;
    }

    // Members are destroyed in reverse order, so the manager goes before the handler it points to.
    // Keep the handlers declared first.
    RecordingHandlers m_handlers;
    CDocHostOccManager m_manager;
    CDocHostSite* m_site = nullptr;
};

TEST_F(DocHostSiteTest, ManagerMakesDocHostSitesBoundToItsHandler)
{
    EXPECT_EQ(m_site->m_handler, &m_handlers);
    // The detour over the COleControlSite base makes this a check of the object's run-time type. A
    // cast from CDocHostSite* to itself would prove nothing.
    EXPECT_NE(dynamic_cast<CDocHostSite*>(static_cast<COleControlSite*>(m_site)), nullptr);
}

TEST_F(DocHostSiteTest, ClientSiteAnswersTheHostInterfacesWithItsParts)
{
    IOleClientSite* clientSite = Query<IOleClientSite>(m_site->GetIdentity());
    ASSERT_NE(clientSite, nullptr);
    IDocHostUIHandler* uiHandler = Query<IDocHostUIHandler>(clientSite);
    IDocHostShowUI* showUI = Query<IDocHostShowUI>(clientSite);
    // Comparing addresses shows that the parts are members inside the site, not objects made for
    // each query.
    EXPECT_EQ(uiHandler, &m_site->m_xDocHostUIHandler);
    EXPECT_EQ(showUI, &m_site->m_xDocHostShowUI);
    ASSERT_NE(uiHandler, nullptr);
    ASSERT_NE(showUI, nullptr);

    // Each part leads back to the site's identity and to the other part.
    IUnknown* fromUIHandler = Query<IUnknown>(uiHandler);
    IUnknown* fromShowUI = Query<IUnknown>(showUI);
    // COM requires that a query for IUnknown gives the same pointer from whichever interface it
    // starts. Without that a caller could not tell that two interfaces belong to one object.
    EXPECT_EQ(fromUIHandler, m_site->GetIdentity());
    EXPECT_EQ(fromShowUI, m_site->GetIdentity());
    IDocHostShowUI* across = Query<IDocHostShowUI>(uiHandler);
    EXPECT_EQ(across, showUI);
    IOleInPlaceSite* inPlace = Query<IOleInPlaceSite>(showUI);
    EXPECT_NE(inPlace, nullptr);
    // An interface the site does not offer must be refused through a part as well. The null result
    // carries no reference, so it is missing from the release list below.
    EXPECT_EQ(Query<IOleCommandTarget>(uiHandler), nullptr);

    // Seven successful queries added seven references to the first one, making 8. Releasing the
    // seven must bring the count back to 1; a part with a count of its own would show up here.
    for (IUnknown* held : std::vector<IUnknown*>{clientSite, uiHandler, showUI, fromUIHandler,
                                                 fromShowUI, across, inPlace})
        held->Release();
    EXPECT_EQ(References(), 1u);
}

TEST_F(DocHostSiteTest, PartsShareTheSiteReferenceCount)
{
    ASSERT_EQ(References(), 1u);
    // Each AddRef goes through a different interface, yet the numbers run on from one to the next:
    // 1, 2, 3, 4. Separate counts would answer 2 each time.
    EXPECT_EQ(m_site->m_xDocHostUIHandler.AddRef(), 2u);
    EXPECT_EQ(m_site->m_xDocHostShowUI.AddRef(), 3u);
    EXPECT_EQ(static_cast<IOleClientSite*>(m_site)->AddRef(), 4u);
    EXPECT_EQ(References(), 4u);
    // The releases also mix the interfaces: the last goes through IOleInPlaceSite although the
    // matching AddRef used IOleClientSite. Only a shared count lets that end at 1.
    EXPECT_EQ(m_site->m_xDocHostShowUI.Release(), 3u);
    EXPECT_EQ(m_site->m_xDocHostUIHandler.Release(), 2u);
    EXPECT_EQ(static_cast<IOleInPlaceSite*>(m_site)->Release(), 1u);
}

TEST_F(DocHostSiteTest, EveryHostCallReachesTheHandlerWithItsArgumentsAndResult)
{
    // The calls go through the COM interfaces, as the browser's do, and not straight to the
    // handler.
    IDocHostUIHandler& ui = m_site->m_xDocHostUIHandler;
    IDocHostShowUI& show = m_site->m_xDocHostShowUI;
    DOCHOSTUIINFO info = {};
    MSG message = {};
    RECT border = {};
    LPOLESTR key = nullptr;
    IDispatch* external = nullptr;
    IDataObject* dataOut = nullptr;
    IDropTarget* dropOut = nullptr;
    OLECHAR* urlOut = nullptr;
    LRESULT answer = 0;
    POINT point = {};
    // Made-up addresses that are passed on and compared but never dereferenced. They differ, so a
    // mixed-up argument would be noticed.
    IDataObject* dataIn = reinterpret_cast<IDataObject*>(0x50);
    IDropTarget* dropIn = reinterpret_cast<IDropTarget*>(0x60);
    HWND window = reinterpret_cast<HWND>(0x70);
    // One row per host method: the expected record name, the call itself, and the first argument
    // as the recorder stores it. Methods without arguments expect null.
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        const void* first;
    } cases[] = {
        {"ShowContextMenu", [&] { return ui.ShowContextMenu(7, &point, nullptr, nullptr); },
         RecordingHandlers::Value(7)},
        {"GetHostInfo", [&] { return ui.GetHostInfo(&info); }, &info},
        {"ShowUI", [&] { return ui.ShowUI(3, nullptr, nullptr, nullptr, nullptr); },
         RecordingHandlers::Value(3)},
        {"HideUI", [&] { return ui.HideUI(); }, nullptr},
        {"UpdateUI", [&] { return ui.UpdateUI(); }, nullptr},
        {"EnableModeless", [&] { return ui.EnableModeless(TRUE); }, RecordingHandlers::Value(1)},
        {"OnDocWindowActivate", [&] { return ui.OnDocWindowActivate(TRUE); },
         RecordingHandlers::Value(1)},
        {"OnFrameWindowActivate", [&] { return ui.OnFrameWindowActivate(FALSE); },
         RecordingHandlers::Value(0)},
        {"ResizeBorder", [&] { return ui.ResizeBorder(&border, nullptr, TRUE); }, &border},
        {"TranslateAccelerator", [&] { return ui.TranslateAccelerator(&message, nullptr, 0); },
         &message},
        {"GetOptionKeyPath", [&] { return ui.GetOptionKeyPath(&key, 0); }, &key},
        {"GetDropTarget", [&] { return ui.GetDropTarget(dropIn, &dropOut); }, dropIn},
        {"GetExternal", [&] { return ui.GetExternal(&external); }, &external},
        {"TranslateUrl", [&] { return ui.TranslateUrl(9, nullptr, &urlOut); },
         RecordingHandlers::Value(9)},
        {"FilterDataObject", [&] { return ui.FilterDataObject(dataIn, &dataOut); }, dataIn},
        {"ShowMessage",
         [&] { return show.ShowMessage(window, nullptr, nullptr, 0, nullptr, 0, &answer); },
         window},
        {"ShowHelp", [&] { return show.ShowHelp(window, nullptr, 0, 0, point, nullptr); }, window},
    };
    for (const Case& c : cases) {
        // Clearing before each row makes the size check below mean exactly one handler call for
        // one host call, with nothing left from the row before.
        m_handlers.calls.clear();
        m_handlers.firstArguments.clear();
        EXPECT_EQ(c.call(), kHandlerResult) << c.name;
        // This must be an ASSERT: the next two lines index element 0, which does not exist if the
        // call was not forwarded.
        ASSERT_EQ(m_handlers.calls.size(), 1u) << c.name;
        EXPECT_EQ(m_handlers.calls[0], c.name);
        EXPECT_EQ(m_handlers.firstArguments[0], c.first) << c.name;
    }
}

}  // namespace
