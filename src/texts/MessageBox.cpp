#include "texts/MessageBox.h"

#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <vector>

MessageBoxCall& MessageBoxSeam()
{
    static MessageBoxCall call = ::MessageBoxW;
    return call;
}

namespace {

std::mutex s_lastBoxLock;
std::wstring s_lastBox;  // under s_lastBoxLock

}  // namespace

std::wstring LastBoxText()
{
    std::lock_guard<std::mutex> held(s_lastBoxLock);
    return s_lastBox;
}

int ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT type)
{
    {
        std::lock_guard<std::mutex> held(s_lastBoxLock);
        s_lastBox = text;
    }
    return MessageBoxSeam()(nullptr, text, caption, type);
}

int ShowTaskModalBox(const wchar_t* text, const wchar_t* caption, UINT icon)
{
    return ShowMessageBox(text, caption, MB_OK | MB_TASKMODAL | icon);
}

std::wstring FormatUserText(const wchar_t* format, ...)
{
    // vswprintf says only that the text did not fit: grow until it does.
    for (size_t size = 256;; size *= 2) {
        std::vector<wchar_t> text(size);
        va_list fields;
        va_start(fields, format);
        int length = std::vswprintf(text.data(), size, format, fields);
        va_end(fields);
        if (length >= 0) return std::wstring(text.data(), static_cast<size_t>(length));
        if (size >= 65536) return std::wstring();
    }
}
