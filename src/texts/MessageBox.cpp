#include "texts/MessageBox.h"

#include <mutex>

MessageBoxCall& MessageBoxSeam()
{
    static MessageBoxCall call = ::MessageBoxA;
    return call;
}

namespace {

std::mutex s_lastBoxLock;
std::string s_lastBox;  // under s_lastBoxLock

}  // namespace

std::string LastBoxText()
{
    std::lock_guard<std::mutex> held(s_lastBoxLock);
    return s_lastBox;
}

int ShowMessageBox(const char* text, const char* caption, UINT type)
{
    {
        std::lock_guard<std::mutex> held(s_lastBoxLock);
        s_lastBox = text;
    }
    return MessageBoxSeam()(nullptr, text, caption, type);
}

int ShowTaskModalBox(const char* text, const char* caption, UINT icon)
{
    return ShowMessageBox(text, caption, MB_OK | MB_TASKMODAL | icon);
}
