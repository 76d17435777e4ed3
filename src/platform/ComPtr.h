// Holder of one reference to a COM interface: starts empty, cannot be
// copied (moving hands the reference over), and releases the reference in
// its destructor through Reset(), which is safe to call twice. Receive()
// serves the out parameter of QueryInterface and CoCreateInstance.
#pragma once

#include <cstddef>
#include <utility>

template <class Interface>
class CComPtr {
public:
    CComPtr() = default;
    ~CComPtr() { Reset(); }
    CComPtr(const CComPtr&) = delete;
    CComPtr& operator=(const CComPtr&) = delete;
    CComPtr(CComPtr&& other) noexcept : m_p(other.Detach()) {}
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != &other) Attach(other.Detach());
        return *this;
    }

    Interface* Get() const { return m_p; }
    Interface* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_p != nullptr; }

    // Takes over a reference the caller holds; a reference held before is
    // released.
    void Attach(Interface* p)
    {
        Reset();
        m_p = p;
    }
    // Hands the reference to the caller.
    Interface* Detach() { return std::exchange(m_p, nullptr); }
    // Releases the reference held, if any.
    void Reset()
    {
        if (Interface* p = Detach()) p->Release();
    }
    // For out parameters: releases what is held and offers the slot.
    Interface** Receive()
    {
        Reset();
        return &m_p;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

private:
    Interface* m_p = nullptr;
};
