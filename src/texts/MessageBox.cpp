/*
 * Shows message boxes through a replaceable call, remembers the latest text and formats texts of
 * any length. ShowTaskModalBox goes through ShowMessageBox, so its texts are remembered too.
 */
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
        // Released before the box opens: MessageBoxW returns only when the box is closed, and
        // LastBoxText on another thread must not wait for that.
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
    // Measured first: the runtime's vswprintf may cut a text that does not
    // fit without saying so.
    va_list fields;
    va_start(fields, format);
    va_list measure;
    // Measuring uses up a va_list, so it gets a copy and the original is left for the writing.
    va_copy(measure, fields);
    int length = _vscwprintf(format, measure);
    va_end(measure);
    std::wstring text;
    if (length > 0) {
        // One more for the closing null, which the measured length leaves out.
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
        int written = std::vswprintf(buffer.data(), buffer.size(), format, fields);
        if (written >= 0) text.assign(buffer.data(), static_cast<size_t>(written));
    }
    va_end(fields);
    return text;
}
