// Text a crash dump must not hold, such as the player's session. It is kept
// on the heap (a small dump holds the threads' stacks, where an object's own
// array would lie, but no heap), in a buffer registered for its whole life:
// the crash report wipes every registered buffer before it writes a dump
// and names them to dbghelp as memory to leave out.
#pragma once

#include <cstddef>
#include <string>

class CPrivateText {
public:
    // Room for `capacity` characters and the terminating NUL.
    explicit CPrivateText(size_t capacity);
    ~CPrivateText();  // wiped first
    CPrivateText(const CPrivateText&) = delete;
    CPrivateText& operator=(const CPrivateText&) = delete;

    // Takes `text` when it fits; a longer one (or one that has no room: the
    // buffer could not be had) is not kept at all and the text becomes
    // empty. Answers whether it was taken.
    bool Assign(const char* text);
    // Wipes the buffer.
    void Clear();
    std::string Text() const;

private:
    char* m_buffer;  // null when it could not be had or registered
    size_t m_capacity;
};

// The i-th registered buffer (i from 0): false past the last. Any thread;
// takes no lock, so a crashing process can call it.
bool PrivateTextRange(size_t index, const void** start, size_t* size);
// Wipes every registered buffer (the crash report, before the dump).
void WipePrivateTexts();
