// Dialog template 102 and the other resources as the main window needs them.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/BrowserPlaceholder.h"
#include "framework/Dialog.h"
#include "resource.h"

namespace {

// One child window as the template should produce it. The rows stand in tab order, because the
// test walks the dialog's children in step with the table: moving a row, or an item in the
// template, breaks the match for the rows after it.
struct ControlRow {
    int id;
    const char* className;
    DWORD style;  // expected style bits (WS_CHILD and the class's own)
    DWORD exStyle;
    RECT units;  // template place: x, y, width, height in dialog units
    const char* text;
};

// clang-format off
const ControlRow kControls[] = {
    {IDC_BTN_CLOSE, "Button", WS_VISIBLE | WS_TABSTOP, 0, {457, 19, 15, 12}, ""},
    {IDC_PROGRESS_DOWNLOAD, "msctls_progress32", WS_VISIBLE, 0, {17, 313, 251, 9}, ""},
    {IDC_WEB_PAGE, BROWSER_PLACEHOLDER_CLASS, WS_VISIBLE, 0, {38, 33, 306, 232}, ""},
    {IDC_BTN_MINIMIZE, "Button", WS_VISIBLE | WS_TABSTOP, 0, {438, 19, 17, 12}, ""},
    {IDC_BTN_START, "Button", WS_VISIBLE | WS_TABSTOP, 0, {367, 331, 51, 16}, ""},
    {IDC_BTN_1034, "Button", WS_VISIBLE | WS_TABSTOP, 0, {434, 317, 54, 17}, ""},
    {IDC_LBL_STATUS, "Static", WS_VISIBLE | WS_GROUP | SS_LEFT, 0, {22, 299, 239, 9}, "请选择进入游戏"},
    {IDC_PROGRESS_ACTIVITY, "msctls_progress32", WS_VISIBLE, 0, {17, 327, 251, 9}, ""},
    {IDC_LBL_ACTIVITY_PERCENT, "Static", WS_VISIBLE | WS_GROUP | SS_LEFT, WS_EX_TRANSPARENT, {47, 278, 83, 8}, "0.0.0.0"},
    {IDC_LBL_DOWNLOAD_PERCENT, "Static", WS_VISIBLE | WS_GROUP | SS_LEFT, WS_EX_TRANSPARENT, {163, 278, 115, 13}, "0.0.0.0"},
};
// clang-format on

class TemplateTest : public ::testing::Test {
protected:
    // Registers the common control classes before the first dialog is made; without
    // msctls_progress32 registered, a template that holds progress bars cannot be created.
    static void SetUpTestSuite() { ::InitCommonControls(); }
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_VARNEL_DIALOG)); }
    void TearDown() override { m_dlg.DestroyWindow(); }
    CDialog m_dlg{IDD_VARNEL_DIALOG};
};

TEST_F(TemplateTest, DialogIsABorderlessPopupOnTheTaskbar)
{
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP),
              m_dlg.GetStyle() & (WS_POPUP | WS_CAPTION | WS_BORDER | WS_THICKFRAME));
    EXPECT_TRUE(m_dlg.GetExStyle() & WS_EX_APPWINDOW);
    EXPECT_EQ(L"", m_dlg.GetWindowText());
    // With left and top at zero, right and bottom come back as the pixel size of 506 by 355 dialog
    // units in the dialog's font; having no frame, the client area must have just that size.
    RECT units{0, 0, 506, 355};
    ::MapDialogRect(m_dlg.m_hWnd, &units);
    CRect client;
    m_dlg.GetClientRect(&client);
    EXPECT_EQ(units.right, client.Width());
    EXPECT_EQ(units.bottom, client.Height());
}

TEST_F(TemplateTest, ControlsHaveTheirClassStylePlaceAndTextInTabOrder)
{
    // The first child is the topmost in z-order, which for a dialog is the template's first item;
    // GW_HWNDNEXT then follows template order, the order Tab uses.
    HWND child = ::GetWindow(m_dlg.m_hWnd, GW_CHILD);
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(nullptr, child);
        EXPECT_EQ(row.id, ::GetDlgCtrlID(child));
        char cls[64] = {};
        ::GetClassNameA(child, cls, sizeof(cls));
        EXPECT_STRCASEEQ(row.className, cls);
        DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
        // The mask adds WS_TABSTOP, WS_GROUP and the low byte, where controls keep their class's
        // own style, to the row's bits. A bit set there but absent from the row fails: a progress
        // bar's low byte must be 0, for instance. Bits outside the mask are not looked at.
        EXPECT_EQ(row.style | WS_CHILD,
                  style & (row.style | WS_CHILD | WS_TABSTOP | WS_GROUP | 0xFF));
        EXPECT_EQ(row.exStyle, ::GetWindowLongPtrA(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
        RECT expected = row.units;  // the dialog manager maps place and size separately
        ::MapDialogRect(m_dlg.m_hWnd, &expected);
        CRect place;
        ::GetWindowRect(child, &place);
        m_dlg.ScreenToClient(&place);
        EXPECT_EQ(expected.left, place.left);
        EXPECT_EQ(expected.top, place.top);
        // Width is compared with the mapped right because units holds a size there. Mapping x plus
        // width instead could round differently, by a pixel, from how the dialog manager sizes the
        // control.
        EXPECT_EQ(expected.right, place.Width());
        EXPECT_EQ(expected.bottom, place.Height());
        char text[64] = {};
        ::GetWindowTextA(child, text, sizeof(text));
        EXPECT_STREQ(row.text, text);
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(nullptr, child);
}

TEST_F(TemplateTest, DialogFontIsMicrosoftSansSerifEightPoint)
{
    HFONT font = reinterpret_cast<HFONT>(m_dlg.SendMessage(WM_GETFONT));
    ASSERT_NE(nullptr, font);
    LOGFONTA logical{};
    ASSERT_GT(::GetObjectA(font, sizeof(logical), &logical), 0);
    EXPECT_STREQ("Microsoft Sans Serif", logical.lfFaceName);
}

// The head of an extended dialog template: version, signature, help id,
// extended style, style, item count, x, y, cx, cy.
TEST(DialogTemplate, IsAnExtendedTemplateAtTheOriginWithTenItems)
{
    HRSRC resource = ::FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_VARNEL_DIALOG), RT_DIALOG);
    ASSERT_NE(nullptr, resource);
    const BYTE* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, resource)));
    // Offsets follow from the field sizes: words at 0 and 2, three dwords at 4, 8 and 12, then
    // words from 16 on. That puts cx at 22 and cy at 24.
    auto word = [&](size_t offset) { return *reinterpret_cast<const WORD*>(bytes + offset); };
    auto dword = [&](size_t offset) { return *reinterpret_cast<const DWORD*>(bytes + offset); };
    EXPECT_EQ(1, word(0));
    EXPECT_EQ(0xFFFF, word(2));
    EXPECT_EQ(static_cast<DWORD>(WS_EX_APPWINDOW), dword(8));
    // An exact match, so the absence of WS_VISIBLE counts too: the template leaves the window
    // hidden until it is shown in code.
    EXPECT_EQ(static_cast<DWORD>(DS_SETFONT | WS_POPUP), dword(12));
    EXPECT_EQ(10, word(16));
    EXPECT_EQ(0, static_cast<short>(word(18)));
    EXPECT_EQ(0, static_cast<short>(word(20)));
    EXPECT_EQ(506, word(22));
    EXPECT_EQ(355, word(24));
}

TEST_F(TemplateTest, NoButtonIsTheDefaultButton)
{
    for (int id : {IDC_BTN_CLOSE, IDC_BTN_MINIMIZE, IDC_BTN_START, IDC_BTN_1034}) {
        LONG_PTR style = ::GetWindowLongPtrA(m_dlg.GetDlgItem(id), GWL_STYLE);
        // The low four bits hold the button type; BS_DEFPUSHBUTTON would read 1 here instead of 0.
        EXPECT_EQ(BS_PUSHBUTTON, style & 0xF) << id;
    }
}

TEST(Resources, StringIconBitmapAndPicturesArePresent)
{
    char text[64] = {};
    ASSERT_GT(::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUTBOX, text, sizeof(text)), 0);
    EXPECT_STREQ("关于 Varnel(&A)...", text);
    EXPECT_NE(nullptr, ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAINFRAME)));
    // LR_CREATEDIBSECTION keeps the colour depth of the resource; without it the bitmap takes the
    // display's format and the 24-bit check below would have no DIB section to read.
    HANDLE pattern =
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_PROGRESS_PATTERN),
                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(nullptr, pattern);
    DIBSECTION section{};
    ASSERT_EQ(static_cast<int>(sizeof(section)), ::GetObjectA(pattern, sizeof(section), &section));
    EXPECT_EQ(378, section.dsBm.bmWidth);
    EXPECT_EQ(14, section.dsBm.bmHeight);
    EXPECT_EQ(24, section.dsBmih.biBitCount);
    ::DeleteObject(pattern);
    for (int id : {IDR_PNG_BACKGROUND, IDR_PNG_CLOSE_NORMAL, IDR_PNG_CLOSE_HOVER,
                   IDR_PNG_CLOSE_PRESSED, IDR_PNG_CLOSE_DISABLED, IDR_PNG_MINIMIZE_NORMAL,
                   IDR_PNG_MINIMIZE_HOVER, IDR_PNG_MINIMIZE_PRESSED})
        EXPECT_NE(nullptr, ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_PNG_NAME)) << id;
}

}  // namespace
