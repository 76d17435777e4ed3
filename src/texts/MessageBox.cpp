#include "texts/MessageBox.h"

MessageBoxCall& MessageBoxSeam()
{
    static MessageBoxCall call = ::MessageBoxA;
    return call;
}

int ShowMessageBox(const char* text, const char* caption, UINT type)
{
    return MessageBoxSeam()(nullptr, text, caption, type);
}

int ShowTaskModalBox(const char* text, const char* caption, UINT icon)
{
    return ShowMessageBox(text, caption, MB_OK | MB_TASKMODAL | icon);
}
