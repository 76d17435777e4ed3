// Starts the message-box watcher (mbwatch.exe beside the test exe) for the
// life of the object, so that code under test can show its boxes without a
// test ever waiting on one. Captions and texts are UTF-8: compare with u8"".
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Handle.h"

struct SeenBox {
    std::string caption;
    std::string icon;   // warning, error, information, question, none
    std::string owner;  // ownerless or owned
    std::string text;   // as shown, line breaks included
};

class BoxWatcher {
public:
    // answer: OK, CANCEL, YES, NO, ... or NONE; rules answer by caption (UTF-8).
    explicit BoxWatcher(const std::string& answer = "OK",
                        const std::vector<std::pair<std::string, std::string>>& rules = {});
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    bool Started() const { return m_process.IsValid(); }
    // The boxes recorded so far.
    std::vector<SeenBox> Boxes() const;
    // Waits until at least `count` boxes were recorded; false on time-out.
    bool WaitForBoxes(size_t count, DWORD timeoutMs = 20000) const;

private:
    std::string m_logFile;
    CHandle m_process;
};
