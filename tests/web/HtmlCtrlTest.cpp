// The web page control in a dialog, over a placeholder like the main
// window's: creation, its site and handler, app links, the completed URL,
// keys, size and what happens when its window goes.
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "WebTestDialog.h"
#include "WebTestHelpers.h"
#include "framework/Dialog.h"
#include "web/HtmlCtrl.h"
#include "web/OccManager.h"

namespace {

// Stores app links for the tests and counts host info requests, while the answer to those requests
// still comes from the default body.
struct RecordingHandlers : CHtml_Host_Handlers {
    std::vector<std::pair<int, std::string>> appLinks;
    int hostInfoCalls = 0;
    void OnAppLink(int command, const char* argument) override
    {
        // The argument is copied into a std::string, so the caller's buffer may go after the call.
        // It must not be null.
        appLinks.emplace_back(command, argument);
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override
    {
        ++hostInfoCalls;
        return CHtml_Host_Handlers::GetHostInfo(info);
    }
};

// Raises the browser's events on the control's sink, as the browser does.
class TestHtmlCtrl : public CHtmlCtrl {
public:
    // Points to a flag outside the object, since the object cannot be asked once it is gone. It
    // stays null for the fixture's member, whose destruction is of no interest.
    bool* deleted = nullptr;
    ~TestHtmlCtrl() override
    {
        if (deleted != nullptr) *deleted = true;
    }

    // The cancel the control answers to a new window or a download.
    BOOL NewWindow3()
    {
        // Starts as not cancelled. The control writes its answer through the variant that points
        // here, so a control that ignores the event yields FALSE.
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANT cancelValue = CancelOut(&cancel), empty;
        VariantInit(&empty);
        // Last first: URL, opener's URL, flags, cancel, new window.
        VARIANT arguments[] = {empty, empty, empty, cancelValue, empty};
        Raise(DISPID_NEWWINDOW3, arguments, 5);
        return cancel != VARIANT_FALSE;
    }
    BOOL FileDownload(bool activeDocument)
    {
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANT cancelValue = CancelOut(&cancel), active;
        VariantInit(&active);
        active.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the C++ bool is mapped explicitly instead of being
        // assigned.
        active.boolVal = activeDocument ? VARIANT_TRUE : VARIANT_FALSE;
        VARIANT arguments[] = {cancelValue, active};  // last first
        Raise(DISPID_FILEDOWNLOAD, arguments, 2);
        return cancel != VARIANT_FALSE;
    }

    // Returns whether the control cancelled the navigation to this URL. No page is loaded, because
    // the event is raised on the sink directly.
    BOOL BeforeNavigate2(const wchar_t* url)
    {
        BSTR text = SysAllocString(url);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // The URL travels as a variant that refers to another variant holding the string. Both
        // urlValue and text must therefore stay alive until Raise has returned.
        VARIANT urlValue = Text(text), empty, cancelValue = CancelOut(&cancel);
        VariantInit(&empty);
        // Last first: cancel, headers, posted data, frame, flags, URL, browser.
        VARIANT arguments[] = {cancelValue, empty, empty, empty, empty, ByRef(&urlValue), empty};
        // Automation passes arguments in reverse, so with seven of them array index 5 is the
        // second parameter, the URL, and index 0 is the last one, the cancel flag.
        Raise(DISPID_BEFORENAVIGATE2, arguments, 7);
        SysFreeString(text);
        return cancel != VARIANT_FALSE;
    }
    void DocumentComplete(const std::wstring& url)
    {
        BSTR text = SysAllocString(url.c_str());
        VARIANT urlValue = Text(text), empty;
        VariantInit(&empty);
        // Two parameters, again last first: the URL is at index 0 and the browser, left empty, at
        // index 1.
        VARIANT arguments[] = {ByRef(&urlValue), empty};
        Raise(DISPID_DOCUMENTCOMPLETE, arguments, 2);
        SysFreeString(text);
    }

private:
    // Calls the sink synchronously, which lets the callers read the cancel flag and free their
    // strings right after. A failed assertion leaves only this helper; the caller goes on with the
    // cancel value it started with.
    void Raise(DISPID id, VARIANT* arguments, UINT count)
    {
        // The count of named arguments is zero, so the sink can tell the parameters apart only by
        // position.
        DISPPARAMS params = {arguments, nullptr, count, 0};
        ASSERT_NE(GetEventSink(), nullptr);
        GetEventSink()->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                               nullptr);
    }
};

// Lists the direct children in Z order. Comparing two such lists therefore notices a changed order
// as well as a window added or removed.
std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The browser's client site, asked for one of its host interfaces.
template <class Interface>
Interface* HostInterfaceOf(IWebBrowser2* browser)
{
    // Goes from the browser's IOleObject to its client site and queries that. The object and the
    // site are released here; the returned interface belongs to the caller, and null means that
    // some step failed.
    IOleObject* object = nullptr;
    IOleClientSite* site = nullptr;
    void* wanted = nullptr;
    if (SUCCEEDED(browser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) {
        if (SUCCEEDED(object->GetClientSite(&site)) && site != nullptr) {
            site->QueryInterface(__uuidof(Interface), &wanted);
            site->Release();
        }
        object->Release();
    }
    return static_cast<Interface*>(wanted);
}

class HtmlCtrlTest : public ::testing::Test {
protected:
    // Creates only the dialog. The page is left to each test, because some start without one or
    // create it in another way.
    void SetUp() override { ASSERT_TRUE(m_dialog.Create(IDD_WEB_TEST)); }
    void CreateOverThePlaceholder()
    {
        ASSERT_TRUE(m_page.CreateOverPlaceholder(IDC_TEST_PLACEHOLDER, &m_dialog, &m_handlers));
    }

    // Destruction runs upwards from the last member: the page goes first, then the dialog that
    // contains it, then the handlers the page calls. Reordering these lines would leave the page
    // with dead neighbours.
    RecordingHandlers m_handlers;
    CDialog m_dialog{IDD_WEB_TEST};
    TestHtmlCtrl m_page;
};

TEST_F(HtmlCtrlTest, MissingPlaceholderFailsAndCreatesNothing)
{
    // The manager and the child list are recorded first, so the test can show that a failed
    // creation leaves the module and the dialog as they were.
    COccManager* managerBefore = AfxGetOccManager();
    std::vector<HWND> childrenBefore = ChildrenOf(m_dialog.m_hWnd);
    EXPECT_FALSE(m_page.CreateOverPlaceholder(4242, &m_dialog, &m_handlers));
    EXPECT_EQ(m_page.m_hWnd, nullptr);
    EXPECT_EQ(m_page.GetBrowserApp(), nullptr);
    EXPECT_EQ(ChildrenOf(m_dialog.m_hWnd), childrenBefore);
    EXPECT_EQ(AfxGetOccManager(), managerBefore);
}

TEST_F(HtmlCtrlTest, ReplacesThePlaceholderWithItsIdAndRectangle)
{
    HWND placeholder = GetDlgItem(m_dialog.m_hWnd, IDC_TEST_PLACEHOLDER);
    ASSERT_NE(placeholder, nullptr);
    // The rectangle has to be read now, because creating the page destroys the placeholder.
    RECT wanted = RectIn(placeholder, m_dialog.m_hWnd);

    CreateOverThePlaceholder();
    EXPECT_FALSE(IsWindow(placeholder));
    // The same id now finds the page's window, so dialog code that looks the control up by id goes
    // on working.
    EXPECT_EQ(GetDlgItem(m_dialog.m_hWnd, IDC_TEST_PLACEHOLDER), m_page.m_hWnd);
    EXPECT_EQ(GetParent(m_page.m_hWnd), m_dialog.m_hWnd);
    RECT placed = RectIn(m_page.m_hWnd, m_dialog.m_hWnd);
    EXPECT_TRUE(EqualRect(&placed, &wanted));
    EXPECT_EQ(m_page.GetStyle() & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE));
    EXPECT_TRUE(m_page.IsKindOf(&CHtmlView::classCHtmlView));
    EXPECT_STREQ(m_page.GetRuntimeClass()->m_lpszClassName, "CHtmlCtrl");

    // The browser fills the control and its host callbacks reach our handler.
    ASSERT_NE(m_page.GetBrowserApp(), nullptr);
    // The browser's rectangle is taken relative to the control, so it equals the client rectangle,
    // which starts at 0,0, only if the browser fills the control completely.
    RECT client = {}, browser = RectIn(m_page.GetBrowserWindow(), m_page.m_hWnd);
    m_page.GetClientRect(&client);
    EXPECT_TRUE(EqualRect(&client, &browser));
    IDocHostUIHandler* host = HostInterfaceOf<IDocHostUIHandler>(m_page.GetBrowserApp());
    ASSERT_NE(host, nullptr);
    DOCHOSTUIINFO info = {};
    // The browser may already have asked for host info while it was being created, so the test
    // looks at the increase and not at a total.
    int callsBefore = m_handlers.hostInfoCalls;
    EXPECT_EQ(host->GetHostInfo(&info), S_OK);
    host->Release();
    EXPECT_EQ(m_handlers.hostInfoCalls, callsBefore + 1);
    // The recorder passes the request on to the default body, so this is the value the tests of
    // the default handlers expect too.
    EXPECT_EQ(info.dwFlags, 0x4000Cu);
}

TEST_F(HtmlCtrlTest, ItsManagerIsModuleWideAndASecondCreateReusesIt)
{
    CreateOverThePlaceholder();
    COccManager* manager = AfxGetOccManager();
    ASSERT_NE(manager, nullptr);
    // Read while the window still exists; the second creation below reuses it.
    RECT rect = RectIn(m_page.m_hWnd, m_dialog.m_hWnd);

    // Going away as a member: the window goes, the browser is let go, the
    // object stays.
    m_page.DestroyWindow();
    EXPECT_EQ(m_page.m_hWnd, nullptr);
    EXPECT_EQ(m_page.GetBrowserApp(), nullptr);

    // Plain Create names no handler, yet the host info count below still rises. The handler given
    // at the first creation has to stay in force for this to hold.
    ASSERT_TRUE(m_page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, &m_dialog,
                              IDC_TEST_PLACEHOLDER));
    EXPECT_EQ(AfxGetOccManager(), manager);
    IDocHostUIHandler* host = HostInterfaceOf<IDocHostUIHandler>(m_page.GetBrowserApp());
    ASSERT_NE(host, nullptr);
    DOCHOSTUIINFO info = {};
    int callsBefore = m_handlers.hostInfoCalls;
    host->GetHostInfo(&info);
    host->Release();
    EXPECT_EQ(m_handlers.hostInfoCalls, callsBefore + 1);
}

TEST_F(HtmlCtrlTest, AppLinksAreCancelledAndBecomeCommands)
{
    CreateOverThePlaceholder();
    // A null argument marks a URL that must not reach OnAppLink; its command is then ignored. The
    // cancelled column is separate, because a URL can be refused without being an app link.
    struct Case {
        const wchar_t* url;
        bool cancelled;
        int command;
        const char* argument;
    } cases[] = {
        {L"APP:12@abc", true, 12, "abc"},
        {L"app:12@abc", true, 12, "abc"},
        {L"app:3", true, 3, " "},
        {L"app:x@y", true, 0, "y"},
        {L"app:5@", true, 5, ""},
        {L"app:1@a@b", true, 1, "a@b"},
        {L"App: -7 tail@%41", true, -7, "%41"},  // left escaped
        {L"app:", true, 0, " "},
        {L"appx:1", true, 0, nullptr},  // no app link, but no web address either
        {L"ap:1", true, 0, nullptr},
        {L"http://127.0.0.1/app:1@x", false, 0, nullptr},
    };
    // The rows fix the rules. Text before the first "@" gives the number, so "app:1@a@b" yields 1
    // and "a@b". Text without a number gives 0. With no "@" the argument is one space, but
    // "app:5@" has an "@" with nothing after it and gives an empty argument.
    for (const Case& c : cases) {
        m_handlers.appLinks.clear();
        EXPECT_EQ(m_page.BeforeNavigate2(c.url) != FALSE, c.cancelled);
        if (c.argument == nullptr) {
            EXPECT_TRUE(m_handlers.appLinks.empty());
        } else {
            // Exactly one command per link; the assertion also protects the element access that
            // follows.
            ASSERT_EQ(m_handlers.appLinks.size(), 1u);
            EXPECT_EQ(m_handlers.appLinks[0].first, c.command);
            EXPECT_EQ(m_handlers.appLinks[0].second, c.argument);
        }
    }
}

// The page lives in an administrator's process: the web and its own scripts
// only, no local files, other protocols or resource pages.
TEST_F(HtmlCtrlTest, NavigationGoesOnlyToTheWebTheBlankPageAndScripts)
{
    CreateOverThePlaceholder();
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"http://127.0.0.1/login.html", false},
        {L"HTTPS://login.example.test/next?id=1", false},
        {L"about:blank", false},
        {L"javascript:void(0)", false},
        {L"file:///C:/Windows/win.ini", true},
        {L"C:\\Windows\\win.ini", true},
        {L"\\\\server\\share\\x.exe", true},
        {L"ftp://127.0.0.1/x", true},
        {L"res://ieframe.dll/x.htm", true},
        {L"mk:@MSITStore:C:\\x.chm::/a.htm", true},
        {L"about:settings", true},
        {L"httpx://127.0.0.1/", true},
        {L"http:/127.0.0.1/", true},
        {L"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_page.BeforeNavigate2(c.first) != FALSE, c.second) << "url: " << c.first;
    // Refused addresses must not turn into commands either.
    EXPECT_TRUE(m_handlers.appLinks.empty());
}

TEST_F(HtmlCtrlTest, NewWindowsAndFileDownloadsAreRefusedPagesAreNot)
{
    CreateOverThePlaceholder();
    EXPECT_TRUE(m_page.NewWindow3());
    EXPECT_TRUE(m_page.FileDownload(false));
    // The event's flag for an active document decides: true lets the browser go on, false is
    // cancelled as a file to be saved.
    EXPECT_FALSE(m_page.FileDownload(true));  // a page the browser shows itself
}

TEST_F(HtmlCtrlTest, AnAtInsideADoubleByteCharacterDoesNotSplit)
{
    CreateOverThePlaceholder();
    // U+4E02 is 0x81 0x40 in code page 936: its second byte is "@".
    EXPECT_TRUE(m_page.BeforeNavigate2(L"app:4\x4E02x@y"));
    // In bytes the text after the colon is 34 81 40 78 40 79. A plain byte search would split at
    // the first 40 and give "x@y"; stepping over the double-byte character finds the second and
    // gives "y". The number ends at the byte 81, leaving 4.
    ASSERT_EQ(m_handlers.appLinks.size(), 1u);
    EXPECT_EQ(m_handlers.appLinks[0].first, 4);
    EXPECT_EQ(m_handlers.appLinks[0].second, "y");
}

TEST_F(HtmlCtrlTest, TheRealBrowserNavigatingToAnAppLinkIsStopped)
{
    CreateOverThePlaceholder();
    m_page.Navigate("APP:7@real");
    // Nothing pumps messages between Navigate and this check, so the link has to reach the handler
    // before Navigate returns.
    ASSERT_EQ(m_handlers.appLinks.size(), 1u);
    EXPECT_EQ(m_handlers.appLinks[0].first, 7);
    EXPECT_EQ(m_handlers.appLinks[0].second, "real");
}

TEST_F(HtmlCtrlTest, CompletedUrlFollowsTheLastCompletedDocument)
{
    // Asking is allowed at any time; without a completed document the answer is an empty string,
    // both before and after the window exists.
    EXPECT_EQ(m_page.GetCompletedUrl(), "");  // before any window
    CreateOverThePlaceholder();
    EXPECT_EQ(m_page.GetCompletedUrl(), "");

    m_page.DocumentComplete(L"http://127.0.0.1/gamelogin_s.html");
    EXPECT_EQ(m_page.GetCompletedUrl(), "http://127.0.0.1/gamelogin_s.html");
    // A frame completing after its page wins.
    m_page.DocumentComplete(L"http://127.0.0.1/frame/DeDerar.azav?\x767B");
    // The URL is kept in code page 936, where U+767B becomes the two bytes B5 C7.
    EXPECT_EQ(m_page.GetCompletedUrl(), "http://127.0.0.1/frame/DeDerar.azav?\xB5\xC7");

    std::string longest = "http://127.0.0.1/" + std::string(1023 - 17, 'a');
    m_page.DocumentComplete(std::wstring(longest.begin(), longest.end()));
    EXPECT_EQ(m_page.GetCompletedUrl(), longest);
    // One character more than the buffer holds: nothing is kept.
    std::string tooLong = longest + "b";
    m_page.DocumentComplete(std::wstring(tooLong.begin(), tooLong.end()));
    // An oversized URL is neither cut short nor allowed to leave the previous one standing; the
    // result is empty, so a caller never mistakes an old address for the current one.
    EXPECT_EQ(m_page.GetCompletedUrl(), "");
    // The next fitting URL is kept again.
    m_page.DocumentComplete(L"http://127.0.0.1/next.html");
    EXPECT_EQ(m_page.GetCompletedUrl(), "http://127.0.0.1/next.html");
}

// The session it carries is wiped once passed on, and is kept outside the
// control object (which may live on a stack a crash dump holds).
TEST_F(HtmlCtrlTest, CompletedUrlIsKeptOutsideTheControlAndClearedOnRequest)
{
    CreateOverThePlaceholder();
    const std::string url = "http://127.0.0.1/DeDerar.azav?session=web-test-41c9";
    m_page.DocumentComplete(std::wstring(url.begin(), url.end()));
    const char* object = reinterpret_cast<const char*>(&m_page);
    EXPECT_EQ(std::search(object, object + sizeof m_page, url.begin(), url.end()),
              object + sizeof m_page);
    m_page.ClearCompletedUrl();
    EXPECT_EQ(m_page.GetCompletedUrl(), "");
}

TEST_F(HtmlCtrlTest, TooLongInCodePageBytesIsNotKeptEither)
{
    // The limit counts converted bytes. Here 17 + 600 = 617 wide characters would fit, but 17 +
    // 1200 = 1217 bytes do not.
    CreateOverThePlaceholder();
    // 600 wide characters, 1200 bytes in code page 936.
    m_page.DocumentComplete(L"http://127.0.0.1/" + std::wstring(600, L'\x767B'));
    EXPECT_EQ(m_page.GetCompletedUrl(), "");
}

TEST_F(HtmlCtrlTest, BrowserFollowsTheControlsSize)
{
    CreateOverThePlaceholder();
    // Only the size is compared below: 5 and 6 place the control in the dialog and do not affect
    // the browser's extent inside it.
    m_page.MoveWindow(5, 6, 222, 111);
    RECT browser = RectIn(m_page.GetBrowserWindow(), m_page.m_hWnd);
    EXPECT_EQ(browser.right - browser.left, 222);
    EXPECT_EQ(browser.bottom - browser.top, 111);
}

TEST_F(HtmlCtrlTest, KeysForThePageGoToTheBrowserBeforeTheDialog)
{
    CreateOverThePlaceholder();
    TabTaker taker;
    // The browser announces its active object to its frame: our site.
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceSite* site = HostInterfaceOf<IOleInPlaceSite>(m_page.GetBrowserApp());
    ASSERT_NE(site, nullptr);
    // The frame interface is queried from the site, which plays both parts for the browser.
    ASSERT_EQ(site->QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(&frame)), S_OK);
    frame->SetActiveObject(&taker, nullptr);

    // The dialog loop's walk from the browser's window up to the dialog.
    MSG tab = {m_page.GetBrowserWindow(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    MSG letter = {m_page.GetBrowserWindow(), WM_KEYDOWN, 'A', 0, 0, {}};
    // TRUE means the key was used up and the dialog must not treat it as its own Tab. The letter
    // is offered too but not taken, so FALSE lets it go on to normal dispatch.
    EXPECT_TRUE(WalkPreTranslateTree(m_page.m_hWnd, &tab));
    EXPECT_FALSE(WalkPreTranslateTree(m_page.m_hWnd, &letter));
    EXPECT_EQ(taker.offered, (std::vector<WPARAM>{VK_TAB, 'A'}));

    // The taker is a local object, so the frame must forget it before the test ends; the
    // references are released after that.
    frame->SetActiveObject(nullptr, nullptr);
    frame->Release();
    site->Release();
}

TEST_F(HtmlCtrlTest, AsAChildControlAClickDoesNotTakeTheFocus)
{
    CreateOverThePlaceholder();
    HWND label = GetDlgItem(m_dialog.m_hWnd, IDC_TEST_LABEL);
    SetFocus(label);
    // The focus is read back and not assumed to be the label, so the comparison holds whichever
    // window really has it.
    HWND focusBefore = GetFocus();
    LRESULT answer = m_page.SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_dialog.m_hWnd),
                                        MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    // MA_ACTIVATE lets the click through to the page as well; the control only refrains from
    // moving the focus to itself.
    EXPECT_EQ(answer, MA_ACTIVATE);
    EXPECT_EQ(GetFocus(), focusBefore);
}

TEST_F(HtmlCtrlTest, WithoutAPlaceholderItIsAViewThatDeletesItselfWithItsWindow)
{
    bool deleted = false;
    // Must come from new, since the view deletes itself when its window is destroyed. The test
    // therefore has no delete.
    auto* view = new TestHtmlCtrl;
    view->deleted = &deleted;
    RECT rect = {0, 0, 100, 80};
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, &m_dialog, 77));
    // A click makes a view take the focus.
    SetFocus(GetDlgItem(m_dialog.m_hWnd, IDC_TEST_LABEL));
    view->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_dialog.m_hWnd),
                      MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    HWND focus = GetFocus();
    // The view may hand the focus on to the browser window inside it, so a descendant counts as
    // well.
    EXPECT_TRUE(focus == view->m_hWnd || IsChild(view->m_hWnd, focus));
    // No handler was named: the browser gets the defaults.
    IDocHostUIHandler* host = HostInterfaceOf<IDocHostUIHandler>(view->GetBrowserApp());
    ASSERT_NE(host, nullptr);
    DOCHOSTUIINFO info = {};
    EXPECT_EQ(host->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, 0x4000Cu);
    host->Release();

    ::DestroyWindow(view->m_hWnd);
    // The view pointer is dangling from here on; only the local flag may still be read.
    EXPECT_TRUE(deleted);
}

TEST_F(HtmlCtrlTest, APageMessageShowsTheOwnerlessCaptionBox)
{
    // Overrides nothing, so ShowMessage runs the default body instead of a recorder.
    struct Defaults : CHtml_Host_Handlers {
    } defaults;  // what the main window keeps
    ASSERT_TRUE(m_page.CreateOverPlaceholder(IDC_TEST_PLACEHOLDER, &m_dialog, &defaults));
    BoxWatcher watcher;
    // The watcher must be running before ShowMessage, because a message box blocks the calling
    // thread until somebody answers it.
    ASSERT_TRUE(watcher.Started());
    IDocHostShowUI* show = HostInterfaceOf<IDocHostShowUI>(m_page.GetBrowserApp());
    ASSERT_NE(show, nullptr);
    // The interface takes non-const strings, so the texts are writable arrays and not literals.
    wchar_t text[] = L"alert text";
    wchar_t caption[] = L"Windows Internet Explorer";
    LRESULT answer = 0;
    EXPECT_EQ(show->ShowMessage(m_page.m_hWnd, text, caption, MB_OK | MB_ICONWARNING, nullptr, 0,
                                &answer),
              S_OK);
    show->Release();
    EXPECT_EQ(answer, IDOK);
    ASSERT_TRUE(watcher.WaitForBoxes(1));
    // The caption passed in is dropped for a fixed one, while the text is shown as given.
    EXPECT_EQ(watcher.Boxes()[0].caption, "Caption");
    EXPECT_EQ(watcher.Boxes()[0].text, "alert text");
    EXPECT_EQ(watcher.Boxes()[0].owner, "ownerless");
}

}  // namespace
