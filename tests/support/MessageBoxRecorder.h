// Records the boxes the program shows instead of showing them, for one
// scope: the message-box door's seam is pointed at the recorder and put back
// when it goes. For unit tests; the end-to-end tests watch real boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "texts/MessageBox.h"

struct RecordedBox {
    HWND owner;
    std::wstring text;  // as the program passed it
    std::wstring caption;
    UINT type;
};

class MessageBoxRecorder {
public:
    // Every box is answered with `answer` (IDOK unless said otherwise).
    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<RecordedBox>& Boxes() const;

private:
    MessageBoxCall m_before;
};
