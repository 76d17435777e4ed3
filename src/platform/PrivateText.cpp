#include "platform/PrivateText.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>

namespace {

// Few such texts exist (one per web page control); a table without a lock
// can be read by a crash report whatever the other threads hold.
constexpr size_t kSlots = 16;

struct Slot {
    std::atomic<char*> start{nullptr};
    std::atomic<size_t> size{0};
};

Slot g_slots[kSlots];

bool Register(char* buffer, size_t size)
{
    for (Slot& slot : g_slots) {
        char* empty = nullptr;
        if (slot.start.compare_exchange_strong(empty, buffer)) {
            slot.size = size;
            return true;
        }
    }
    return false;
}

void Unregister(char* buffer)
{
    for (Slot& slot : g_slots) {
        char* mine = buffer;
        if (slot.start.compare_exchange_strong(mine, nullptr)) return;
    }
}

}  // namespace

CPrivateText::CPrivateText(size_t capacity)
    : m_buffer(new (std::nothrow) char[capacity + 1]()), m_capacity(capacity)
{
    if (m_buffer != nullptr && !Register(m_buffer, capacity + 1)) {
        delete[] m_buffer;
        m_buffer = nullptr;
    }
}

CPrivateText::~CPrivateText()
{
    if (m_buffer == nullptr) return;
    Clear();
    Unregister(m_buffer);
    delete[] m_buffer;
}

bool CPrivateText::Assign(const char* text)
{
    Clear();
    size_t length = strlen(text);
    if (m_buffer == nullptr || length > m_capacity) return false;
    memcpy(m_buffer, text, length + 1);
    return true;
}

void CPrivateText::Clear()
{
    if (m_buffer != nullptr) SecureZeroMemory(m_buffer, m_capacity + 1);
}

std::string CPrivateText::Text() const { return m_buffer != nullptr ? m_buffer : ""; }

bool PrivateTextRange(size_t index, const void** start, size_t* size)
{
    for (const Slot& slot : g_slots) {
        const char* registered = slot.start;
        if (registered == nullptr || index-- != 0) continue;
        *start = registered;
        *size = slot.size;
        return true;
    }
    return false;
}

void WipePrivateTexts()
{
    for (Slot& slot : g_slots)
        if (char* registered = slot.start) SecureZeroMemory(registered, slot.size);
}
