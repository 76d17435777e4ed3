/*
 * Keeps m_owned in step with the handle, so that DeleteDC deletes a context made here but refuses
 * one that was attached, and Detach gives up ownership.
 */
#include "framework/DC.h"

BOOL CDC::CreateCompatibleDC(HDC dc)
{
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(dc);
    m_owned = m_hDC != nullptr;
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr || !m_owned) return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_owned = false;
    return ok;
}

void CDC::Attach(HDC dc)
{
    DeleteDC();
    m_hDC = dc;
    m_owned = false;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_owned = false;
    return dc;
}
