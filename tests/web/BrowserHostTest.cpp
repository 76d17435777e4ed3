// The real web-browser control hosted in a plain window through our own site:
// creation, the site the browser sees, size, keys and the event paths.
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebTestHelpers.h"
#include "web/BrowserHost.h"
#include "web/DocHostOccManager.h"
#include "web/DocHostSite.h"
#include "web/OccManager.h"
#include "web/OleControlSite.h"

namespace {

// Counts the request and leaves the answer to the base class, so the browser gets the same host
// information as without the counter.
struct CountingHandlers : CHtml_Host_Handlers {
    int hostInfoCalls = 0;
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override
    {
        ++hostInfoCalls;
        return CHtml_Host_Handlers::GetHostInfo(info);
    }
};

// Makes sites through its own manager and counts the requests, so a test can tell that the host
// asked this source and how often. The manager's handler must be set before a browser is created.
struct DocHostSource : CControlSiteSource {
    CDocHostOccManager manager;
    int requests = 0;
    BOOL CreateControlSite(COleControlContainer* container, COleControlSite** site, UINT,
                           REFCLSID) override
    {
        ++requests;
        *site = manager.CreateSite(container);
        return *site != nullptr;
    }
};

// Keeps copies of the arguments, since the pointers need not outlive the call. The navigation
// lists grow together, so one index describes one navigation. `cancelTo` is what the three
// cancellable events write into their cancel argument.
struct RecordedEvents : CBrowserEvents {
    std::vector<std::string> navigations;
    std::vector<DWORD> flags;
    std::vector<std::string> frames;
    std::vector<std::string> headers;
    std::vector<std::vector<BYTE>> posted;
    std::vector<std::string> completed;
    BOOL cancelTo = FALSE;
    void OnBeforeNavigate2(LPCSTR url, DWORD f, LPCSTR frame, const std::vector<BYTE>& data,
                           LPCSTR h, BOOL* cancel) override
    {
        navigations.push_back(url);
        flags.push_back(f);
        frames.push_back(frame);
        headers.push_back(h);
        posted.push_back(data);
        *cancel = cancelTo;
    }
    void OnDocumentComplete(LPCSTR url) override { completed.push_back(url); }
    int newWindows = 0;
    std::vector<BOOL> downloads;  // whether each was an active document
    void OnNewWindow(BOOL* cancel) override
    {
        ++newWindows;
        *cancel = cancelTo;
    }
    void OnFileDownload(BOOL activeDocument, BOOL* cancel) override
    {
        downloads.push_back(activeDocument);
        *cancel = cancelTo;
    }
};

// Hidden: destroying a shown top-level window costs seconds under Wine.
HWND MakeHostWindow(int width, int height)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "BrowserHostTestWindow";
    // Runs once per test. From the second time on it fails because the class exists, and the
    // result is ignored on purpose.
    RegisterClassA(&windowClass);
    // 400 by 300 is the outer size including the frame, so tests that need the inner size ask
    // GetClientRect.
    return CreateWindowA("BrowserHostTestWindow", "host", WS_OVERLAPPEDWINDOW, 10, 10, width,
                         height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

class BrowserHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any test calls Create, so that the sites the manager makes can be given this
        // handler.
        m_source.manager.m_handler = &m_handlers;
        m_window = MakeHostWindow(400, 300);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The browser lives in a child of the window, so the host goes first. Some tests have
        // destroyed it already, so a second Destroy must be harmless.
        m_host.Destroy();
        DestroyWindow(m_window);
    }

    // Members are destroyed in reverse order, so the host goes before the events, source and
    // handlers it was given.
    CountingHandlers m_handlers;
    DocHostSource m_source;
    RecordedEvents m_events;
    CBrowserHost m_host;
    HWND m_window = nullptr;
};

// The interface a COM object answers, or null.
template <class Interface>
Interface* Query(IUnknown* from, REFIID iid)
{
    void* object = nullptr;
    // Success hands the caller a reference that has to be released.
    if (from == nullptr || FAILED(from->QueryInterface(iid, &object))) return nullptr;
    // Correct only when `iid` is the id of `Interface`; nothing here checks that the two match.
    return static_cast<Interface*>(object);
}

// Raises one event on `sink` with the arguments in the browser's order
// (first argument first); they are passed last first, as IDispatch wants.
HRESULT Raise(IDispatch* sink, DISPID id, std::vector<VARIANT> arguments)
{
    // The cancel argument, last in the event's own order, becomes element 0. The copies are
    // shallow, so strings and arrays still belong to the caller.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

TEST_F(BrowserHostTest, BrowserFillsTheWindowAndSeesOurSite)
{
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &m_source, &m_events));
    EXPECT_EQ(m_source.requests, 1);
    ASSERT_NE(m_host.GetBrowser(), nullptr);
    HWND browser = m_host.GetBrowserWindow();
    ASSERT_TRUE(IsWindow(browser));
    EXPECT_EQ(GetParent(browser), m_window);
    EXPECT_EQ(GetDlgCtrlID(browser), 0xE900);
    RECT client = {}, placed = RectIn(browser, m_window);
    GetClientRect(m_window, &client);
    // The client rectangle starts at 0, 0, so equality means that the browser covers the window
    // from corner to corner.
    EXPECT_TRUE(EqualRect(&client, &placed));

    // The browser's client site is ours and answers the host interfaces.
    auto* object = Query<IOleObject>(m_host.GetBrowser(), IID_IOleObject);
    ASSERT_NE(object, nullptr);
    IOleClientSite* clientSite = nullptr;
    ASSERT_EQ(object->GetClientSite(&clientSite), S_OK);
    // The cast holds because DocHostSource makes its sites with CDocHostOccManager.
    auto* site = static_cast<CDocHostSite*>(m_host.GetSite());
    auto* uiHandler = Query<IDocHostUIHandler>(clientSite, __uuidof(IDocHostUIHandler));
    auto* showUI = Query<IDocHostShowUI>(clientSite, __uuidof(IDocHostShowUI));
    // The site answers with the address of its own member, so equal pointers show that the browser
    // holds this very site and not a stand-alone handler.
    EXPECT_EQ(uiHandler, &site->m_xDocHostUIHandler);
    EXPECT_EQ(showUI, &site->m_xDocHostShowUI);
    EXPECT_EQ(site->m_handler, &m_handlers);
    // Gives back the four references taken above before the host is destroyed, so that they do not
    // keep the browser or its site alive.
    for (IUnknown* held : std::vector<IUnknown*>{uiHandler, showUI, clientSite, object})
        if (held != nullptr) held->Release();

    m_host.Destroy();
    EXPECT_FALSE(IsWindow(browser));
    EXPECT_EQ(m_host.GetBrowser(), nullptr);
}

TEST_F(BrowserHostTest, BrowserFollowsTheSizeItIsGiven)
{
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &m_source, &m_events));
    m_host.Resize(210, 120);
    RECT placed = RectIn(m_host.GetBrowserWindow(), m_window);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, 210);
    EXPECT_EQ(placed.bottom, 120);
}

// Delivers no site with either answer. TRUE is the contradictory case: success is reported but the
// pointer is null.
struct DecliningSource : CControlSiteSource {
    BOOL answer;
    explicit DecliningSource(BOOL a) : answer(a) {}
    BOOL CreateControlSite(COleControlContainer*, COleControlSite** site, UINT, REFCLSID) override
    {
        *site = nullptr;
        return answer;
    }
};

TEST_F(BrowserHostTest, NoSiteMeansNoBrowser)
{
    // Both rounds use the same host, so a failed Create must leave it fit for another try, with
    // neither a browser object nor a child window behind.
    for (BOOL answer : {FALSE, TRUE}) {
        DecliningSource source(answer);
        EXPECT_FALSE(m_host.Create(m_window, nullptr, &source, &m_events));
        EXPECT_EQ(m_host.GetBrowser(), nullptr);
        EXPECT_EQ(GetWindow(m_window, GW_CHILD), nullptr);
    }
}

TEST_F(BrowserHostTest, WithoutItsOwnSourceTheModuleManagerMakesTheSite)
{
    CDocHostOccManager moduleManager;
    moduleManager.m_handler = &m_handlers;
    // The module now uses a manager that is local to this test, so it must be replaced before the
    // local goes out of scope.
    AfxEnableControlContainer(&moduleManager);
    // Overrides nothing, so the request takes the base class's default way, which leads to the
    // module's manager.
    struct PlainSource : CControlSiteSource {
    } plain;
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &plain, &m_events));
    auto* site = dynamic_cast<CDocHostSite*>(m_host.GetSite());
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->m_handler, &m_handlers);
    // The host has to let go of the first browser before it can create one with a site from the
    // other manager.
    m_host.Destroy();
    AfxEnableControlContainer();  // back to the plain manager
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &plain, &m_events));
    // A null cast shows that the plain manager made a site of another type, so the first result
    // did come from the manager installed above.
    EXPECT_EQ(dynamic_cast<CDocHostSite*>(m_host.GetSite()), nullptr);
}

TEST_F(BrowserHostTest, EventsRaisedAsTheBrowserRaisesThemArriveNarrow)
{
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &m_source, &m_events));
    // Borrowed from the host: the test uses it while the host lives and does not release it.
    IDispatch* sink = m_host.GetEventSink();
    ASSERT_NE(sink, nullptr);

    // The dot also ends the last hex escape; a hex digit in its place would be read as part of the
    // character.
    BSTR url = SysAllocString(L"http://127.0.0.1/\x767B\x5F55.html");  // 登录
    BSTR frame = SysAllocString(L"main");
    BSTR headers = SysAllocString(L"X-A: 1\r\n");
    VARIANT urlValue = Text(url), frameValue = Text(frame), headersValue = Text(headers);
    VARIANT flagsValue, postValue, browserValue;
    VariantInit(&flagsValue);
    flagsValue.vt = VT_I4;
    flagsValue.lVal = 0x40;
    VariantInit(&postValue);
    // Post data is a one-dimensional array of bytes, filled below with x, y and z.
    postValue.vt = VT_ARRAY | VT_UI1;
    postValue.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        BYTE b = static_cast<BYTE>('x' + i);
        SafeArrayPutElement(postValue.parray, &i, &b);
    }
    VariantInit(&browserValue);
    browserValue.vt = VT_DISPATCH;
    browserValue.pdispVal = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT cancelValue = CancelOut(&cancel);
    // Captures by reference, so both calls raise identical arguments and only `cancelTo` makes
    // their outcome differ.
    auto navigate = [&] {
        return Raise(sink, DISPID_BEFORENAVIGATE2,
                     {browserValue, ByRef(&urlValue), ByRef(&flagsValue), ByRef(&frameValue),
                      ByRef(&postValue), ByRef(&headersValue), cancelValue});
    };

    m_events.cancelTo = TRUE;
    EXPECT_EQ(navigate(), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    m_events.cancelTo = FALSE;
    // `cancel` still holds TRUE from the first call, so the FALSE expected next must have been
    // written by the event and not merely left alone.
    EXPECT_EQ(navigate(), S_OK);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    ASSERT_EQ(m_events.navigations.size(), 2u);
    // The two wide characters become two bytes each, while the ASCII part keeps its single bytes.
    EXPECT_EQ(m_events.navigations[0], "http://127.0.0.1/\xB5\xC7\xC2\xBC.html");  // code page 936
    EXPECT_EQ(m_events.flags[0], 0x40u);
    EXPECT_EQ(m_events.frames[0], "main");
    EXPECT_EQ(m_events.headers[0], "X-A: 1\r\n");
    EXPECT_EQ(m_events.posted[0], (std::vector<BYTE>{'x', 'y', 'z'}));

    EXPECT_EQ(Raise(sink, DISPID_DOCUMENTCOMPLETE, {browserValue, ByRef(&urlValue)}), S_OK);
    // This event is accepted without being recorded. It carries the text "main", so if it were
    // taken for a completed document the list below would show it.
    EXPECT_EQ(Raise(sink, DISPID_NAVIGATECOMPLETE2, {browserValue, ByRef(&frameValue)}), S_OK);
    EXPECT_EQ(m_events.completed,
              (std::vector<std::string>{"http://127.0.0.1/\xB5\xC7\xC2\xBC.html"}));

    // The variants only borrowed these, so they are freed here, after the last event has been
    // raised.
    SafeArrayDestroy(postValue.parray);
    SysFreeString(url);
    SysFreeString(frame);
    SysFreeString(headers);
}

TEST_F(BrowserHostTest, NewWindowsAndDownloadsArriveAndTakeTheirCancel)
{
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &m_source, &m_events));
    IDispatch* sink = m_host.GetEventSink();
    ASSERT_NE(sink, nullptr);
    IDispatch* newWindow = nullptr;
    VARIANT windowValue, flagsValue, active, notActive;
    VariantInit(&windowValue);
    // Here the browser offers a slot for a window to use instead. It stays null, since these
    // handlers only decide about cancelling.
    windowValue.vt = VT_BYREF | VT_DISPATCH;
    windowValue.ppdispVal = &newWindow;
    VariantInit(&flagsValue);
    flagsValue.vt = VT_I4;
    BSTR url = SysAllocString(L"http://127.0.0.1/popup.html");
    VARIANT urlValue = Text(url);
    VariantInit(&active);
    active.vt = VT_BOOL;
    active.boolVal = VARIANT_TRUE;
    notActive = active;
    notActive.boolVal = VARIANT_FALSE;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT cancelValue = CancelOut(&cancel);
    // Each event in the browser's argument order, first argument first.
    const std::pair<DISPID, std::vector<VARIANT>> events[] = {
        {DISPID_NEWWINDOW2, {windowValue, cancelValue}},
        {DISPID_NEWWINDOW3, {windowValue, cancelValue, flagsValue, urlValue, urlValue}},
        {DISPID_FILEDOWNLOAD, {active, cancelValue}},
        {DISPID_FILEDOWNLOAD, {notActive, cancelValue}},
    };
    for (BOOL cancelTo : {TRUE, FALSE}) {
        m_events.cancelTo = cancelTo;
        for (const auto& event : events) {
            // Starts from the opposite of what is expected, so an event that never writes its
            // cancel argument fails in both rounds.
            cancel = cancelTo ? VARIANT_FALSE : VARIANT_TRUE;
            EXPECT_EQ(Raise(sink, event.first, event.second), S_OK);
            // Both sides are reduced to true or false first, because VARIANT_TRUE is -1 and TRUE
            // is 1.
            EXPECT_EQ(cancel != VARIANT_FALSE, cancelTo != FALSE) << "event " << event.first;
        }
    }
    // Both new-window events end in the same handler: two events in two rounds make 4.
    EXPECT_EQ(m_events.newWindows, 4);
    EXPECT_EQ(m_events.downloads, (std::vector<BOOL>{TRUE, FALSE, TRUE, FALSE}));
    SysFreeString(url);
}

TEST_F(BrowserHostTest, RealNavigationPassesBeforeNavigate2)
{
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &m_source, &m_events));
    // Cancelling ends the navigation at the event, so nothing has to load and the test needs no
    // message loop.
    m_events.cancelTo = TRUE;
    // The answer is TRUE although the navigation is cancelled, and the event has been recorded by
    // the time the call returns.
    EXPECT_TRUE(m_host.Navigate("about:blank"));
    EXPECT_EQ(m_events.navigations, (std::vector<std::string>{"about:blank"}));
}

TEST_F(BrowserHostTest, KeysForTheBrowserAreOfferedToItsActiveObjectFirst)
{
    ASSERT_TRUE(m_host.Create(m_window, nullptr, &m_source, &m_events));
    TabTaker taker;
    // The browser announces its active object through the frame, so do we.
    static_cast<IOleInPlaceFrame*>(m_host.GetSite())->SetActiveObject(&taker, nullptr);
    HWND browser = m_host.GetBrowserWindow();
    // Four messages tell two conditions apart: it must be a key message and it must be meant for
    // the browser's window. The last two each break one of them.
    MSG tab = {browser, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    MSG letter = {browser, WM_CHAR, 'a', 0, 0, {}};
    MSG tabElsewhere = {m_window, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    MSG mouse = {browser, WM_LBUTTONDOWN, 0, 0, 0, {}};
    EXPECT_TRUE(m_host.TranslateKey(&tab));
    // The letter is offered but not taken, so the answer is FALSE and the caller may handle it as
    // usual.
    EXPECT_FALSE(m_host.TranslateKey(&letter));
    EXPECT_FALSE(m_host.TranslateKey(&tabElsewhere));
    EXPECT_FALSE(m_host.TranslateKey(&mouse));
    // Just the Tab and the letter reached the active object; the Tab for the host window and the
    // mouse click were turned away before it.
    EXPECT_EQ(taker.offered, (std::vector<WPARAM>{VK_TAB, 'a'}));
    // `taker` is a local and the host lives on until TearDown, so its pointer has to be withdrawn
    // before the test returns.
    static_cast<IOleInPlaceFrame*>(m_host.GetSite())->SetActiveObject(nullptr, nullptr);
}

}  // namespace
