// Message-box watcher: runs in the same Wine prefix as the program under test,
// finds its message boxes, records each one and presses the button asked for.
//
//   mbwatch --log FILE [--answer BUTTON] [--rule CAPTION=BUTTON]... [--count N]
//           [--timeout SECONDS] [--delay MS]
//
// BUTTON is OK, CANCEL, YES, NO, ABORT, RETRY, IGNORE or NONE (leave it open).
// One line per box, UTF-8: caption TAB icon TAB owner TAB text, where icon is
// warning, error, information, question or none, owner is "ownerless" or
// "owned", and CR, LF, TAB and backslash in the text are written as \r, \n,
// \t and \\. The file is flushed after every line. The watcher ends after N
// boxes, after the time-out (default 300 s), or when it is terminated.
#include <windows.h>

#include "encoding/Utf8.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Options {
    std::wstring logFile;
    int defaultAnswer = IDOK;
    std::map<std::wstring, int> answerByCaption;
    int count = 0;
    DWORD timeoutMs = 300000;
    DWORD delayMs = 100;
};

int ButtonId(const std::wstring& name)
{
    // clang-format off
    static const std::map<std::wstring, int> ids = {
        {L"OK", IDOK},         {L"CANCEL", IDCANCEL}, {L"YES", IDYES}, {L"NO", IDNO},
        {L"ABORT", IDABORT},   {L"RETRY", IDRETRY},   {L"IGNORE", IDIGNORE}, {L"NONE", 0}};
    // clang-format on
    auto it = ids.find(name);
    return it == ids.end() ? -1 : it->second;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::wstring WindowText(HWND hwnd)
{
    int n = GetWindowTextLengthW(hwnd);
    std::wstring text(n + 1, L'\0');
    n = GetWindowTextW(hwnd, &text[0], n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// What a message box holds: only static controls and buttons, at least one button.
struct BoxParts {
    bool isMessageBox = true;
    std::vector<HWND> buttons;
    HWND icon = nullptr;
    std::wstring text;
};

BOOL CALLBACK CollectPart(HWND child, LPARAM param)
{
    auto* parts = reinterpret_cast<BoxParts*>(param);
    std::wstring cls = ClassOf(child);
    if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
        parts->buttons.push_back(child);
    } else if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            parts->icon = child;
        } else {
            std::wstring text = WindowText(child);
            if (!text.empty()) parts->text = text;
        }
    } else {
        parts->isMessageBox = false;
    }
    return TRUE;
}

// Pixels of an icon-sized square, 32 bits each, top-down.
struct Pixels {
    int size = GetSystemMetrics(SM_CXICON);
    std::vector<DWORD> bits = std::vector<DWORD>(size * size);
};

// Draws through `paint` into a DIB section and reads the pixels back.
template <typename Paint>
Pixels Capture(HDC reference, Paint paint)
{
    Pixels out;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.size;
    info.bmiHeader.biHeight = -out.size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(reference);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        paint(memory, out.size);
        GdiFlush();
        for (size_t i = 0; i < out.bits.size(); ++i)
            out.bits[i] = static_cast<DWORD*>(bits)[i] & 0xFFFFFF;
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    return out;
}

Pixels DrawOn(HICON icon, DWORD background)
{
    return Capture(nullptr, [&](HDC dc, int size) {
        RECT all = {0, 0, size, size};
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    });
}

// Icon handles are per process under Wine, so the shown icon is recognised
// by its pixels: the opaque pixels of each system icon (equal on a black and
// a white background) are compared with what the box's icon control shows.
const char* IconName(HWND iconControl)
{
    // Wine keeps the icon control of a box without icon, hidden and empty.
    if (!iconControl || !IsWindowVisible(iconControl) ||
        !SendMessageW(iconControl, STM_GETICON, 0, 0))
        return "none";
    // Another process's window surface is not readable through its own DC
    // under Wine; the screen is.
    RECT where;
    GetWindowRect(iconControl, &where);
    HDC screen = GetDC(nullptr);
    Pixels shown = Capture(screen, [&](HDC dc, int size) {
        BitBlt(dc, 0, 0, size, size, screen, where.left, where.top, SRCCOPY);
    });
    ReleaseDC(nullptr, screen);
    struct {
        LPCWSTR id;
        const char* name;
    } known[] = {{IDI_EXCLAMATION, "warning"},
                 {IDI_HAND, "error"},
                 {IDI_ASTERISK, "information"},
                 {IDI_QUESTION, "question"}};
    const char* best = "unknown";
    double bestScore = 0.9;
    for (const auto& k : known) {
        HICON icon = LoadIconW(nullptr, k.id);
        Pixels onBlack = DrawOn(icon, RGB(0, 0, 0));
        Pixels onWhite = DrawOn(icon, RGB(255, 255, 255));
        size_t opaque = 0, equal = 0;
        for (size_t i = 0; i < shown.bits.size(); ++i) {
            if (onBlack.bits[i] != onWhite.bits[i]) continue;
            ++opaque;
            equal += onBlack.bits[i] == shown.bits[i];
        }
        double score = opaque ? double(equal) / opaque : 0;
        if (score > bestScore) {
            bestScore = score;
            best = k.name;
        }
    }
    return best;
}

// A box on a loaded machine may be shown before its icon is painted: read the
// icon again for up to two seconds until it is one of the known ones.
const char* ShownIconName(HWND iconControl)
{
    const char* name = IconName(iconControl);
    for (int attempt = 0; attempt < 20 && std::string(name) == "unknown"; ++attempt) {
        Sleep(100);
        name = IconName(iconControl);
    }
    return name;
}

struct Watcher {
    Options options;
    FILE* log = nullptr;
    std::set<HWND> handled;
    int seen = 0;

    void Handle(HWND box, const BoxParts& parts)
    {
        Sleep(options.delayMs);  // let the box paint before its icon is read
        std::wstring caption = WindowText(box);
        bool owned = GetWindow(box, GW_OWNER) != nullptr;
        std::fprintf(log, "%s\t%s\t%s\t%s\n", Utf16ToUtf8(caption).c_str(), ShownIconName(parts.icon),
                     owned ? "owned" : "ownerless", Escape(Utf16ToUtf8(parts.text)).c_str());
        std::fflush(log);
        ++seen;
        auto rule = options.answerByCaption.find(caption);
        int answer = rule == options.answerByCaption.end() ? options.defaultAnswer : rule->second;
        if (answer == 0) return;
        for (HWND button : parts.buttons) {
            if (GetDlgCtrlID(button) == answer) {
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)button);
                return;
            }
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    }

    static BOOL CALLBACK Visit(HWND hwnd, LPARAM param)
    {
        auto* self = reinterpret_cast<Watcher*>(param);
        if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != L"#32770" || self->handled.count(hwnd))
            return TRUE;
        BoxParts parts;
        EnumChildWindows(hwnd, CollectPart, reinterpret_cast<LPARAM>(&parts));
        if (!parts.isMessageBox || parts.buttons.empty()) return TRUE;
        self->handled.insert(hwnd);
        self->Handle(hwnd, parts);
        return TRUE;
    }

    void ForgetClosedBoxes()
    {
        for (auto it = handled.begin(); it != handled.end();) {
            it = IsWindow(*it) ? std::next(it) : handled.erase(it);
        }
    }

    int Run()
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < options.timeoutMs) {
            ForgetClosedBoxes();
            EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
            if (options.count > 0 && seen >= options.count) return 0;
            Sleep(50);
        }
        return options.count > 0 ? 1 : 0;  // fewer boxes than expected
    }
};

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (i + 1 >= argc) return false;
        std::wstring value = argv[++i];
        if (arg == L"--log") {
            options.logFile = value;
        } else if (arg == L"--answer") {
            if ((options.defaultAnswer = ButtonId(value)) < 0) return false;
        } else if (arg == L"--rule") {
            size_t eq = value.rfind(L'=');
            if (eq == std::wstring::npos) return false;
            int id = ButtonId(value.substr(eq + 1));
            if (id < 0) return false;
            options.answerByCaption[value.substr(0, eq)] = id;
        } else if (arg == L"--count") {
            options.count = _wtoi(value.c_str());
        } else if (arg == L"--timeout") {
            options.timeoutMs = static_cast<DWORD>(_wtoi(value.c_str())) * 1000;
        } else if (arg == L"--delay") {
            options.delayMs = static_cast<DWORD>(_wtoi(value.c_str()));
        } else {
            return false;
        }
    }
    return !options.logFile.empty();
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Watcher watcher;
    if (!ParseOptions(argc, argv, watcher.options)) {
        std::fprintf(stderr,
                     "usage: mbwatch --log FILE [--answer BUTTON] [--rule CAPTION=BUTTON] "
                     "[--count N] [--timeout SECONDS] [--delay MS]\n");
        return 2;
    }
    watcher.log = _wfopen(watcher.options.logFile.c_str(), L"ab");
    if (!watcher.log) {
        std::fprintf(stderr, "mbwatch: cannot open the log file\n");
        return 2;
    }
    int rc = watcher.Run();
    std::fclose(watcher.log);
    return rc;
}
