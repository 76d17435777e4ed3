#include "MessageBoxRecorder.h"

namespace {

// One recorder at a time: the seam is a plain function pointer.
std::vector<RecordedBox> g_boxes;
int g_answer = IDOK;

int WINAPI RecordBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    g_boxes.push_back(RecordedBox{owner, text ? text : L"", caption ? caption : L"", type});
    return g_answer;
}

}  // namespace

MessageBoxRecorder::MessageBoxRecorder(int answer) : m_before(MessageBoxSeam())
{
    g_boxes.clear();
    g_answer = answer;
    MessageBoxSeam() = RecordBox;
}

MessageBoxRecorder::~MessageBoxRecorder() { MessageBoxSeam() = m_before; }

const std::vector<RecordedBox>& MessageBoxRecorder::Boxes() const { return g_boxes; }
