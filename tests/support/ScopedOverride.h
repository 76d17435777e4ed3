// Gives a variable another value for one scope and puts the old value back
// when the scope ends, also when an assertion leaves the test early.
#pragma once

template <class T>
class ScopedOverride {
public:
    ScopedOverride(T& variable, const T& value) : m_variable(variable), m_saved(variable)
    {
        m_variable = value;
    }
    ~ScopedOverride() { m_variable = m_saved; }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    T& m_variable;
    T m_saved;
};
