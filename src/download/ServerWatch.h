// Which of the two package servers (primary and fallback, the same folder and
// file name on each) the units fetch from, and when to leave it. A server
// that answers a range request with the whole file, or from which no byte of
// a range reply has arrived for kSwitchAfterMs while chunks are outstanding,
// is left for the other one; when both ignore ranges, or nothing has arrived
// for kGiveUpAfterMs, the download is given up (the controller tells the
// user and stops the units; the partial file and its resume table stay).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/CriticalSection.h"

class ServerWatch {
public:
    // The millisecond clock (GetTickCount); tests substitute their own.
    using TickCountFn = DWORD(WINAPI*)();
    static TickCountFn s_tickCount;

    static constexpr DWORD kSwitchAfterMs = 20000;
    static constexpr DWORD kGiveUpAfterMs = 60000;

    ServerWatch() = default;
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // The server in use and the other one ("" when there is none); roots end
    // in "/". Set before the download starts.
    void SetCurrent(const std::string& root);
    void SetOther(const std::string& root);
    // The root that requests go to now; returns the number of switches so
    // far, which changes whenever the root does. Any thread.
    uint32_t Current(std::string& root) const;
    uint32_t Switches() const { return m_switches; }

    // Chunks were queued: the quiet time starts now. Ended when the download
    // is complete.
    void Begin();
    void End();
    // Bytes of a range reply or a whole chunk arrived. Any thread.
    void NoteDelivery();
    // `root` answered a range request with the whole file (logged once per
    // server). When it is the server in use the other one takes over, or the
    // download is given up when that one ignores ranges too or is missing.
    void NoteRangeIgnored(const std::string& root);
    // Every controller tick: leaves a quiet server, gives up after the long
    // quiet time. True once the download has been given up.
    bool Check();
    bool HasGivenUp() const { return m_gaveUp; }

private:
    int OtherIndex() const { return 1 - m_current; }
    bool CanSwitch() const;
    void Switch(DWORD now);
    void GiveUp(const char* reason);

    // All below under m_lock, except the atomics, which are also read
    // without it (Switches and HasGivenUp at every unit turn).
    mutable CriticalSection m_lock;
    std::string m_roots[2];
    bool m_ignoresRanges[2] = {false, false};
    int m_current = 0;
    bool m_watching = false;
    DWORD m_lastSwitch = 0;
    std::atomic<DWORD> m_lastDelivery{0};
    std::atomic<uint32_t> m_switches{0};
    std::atomic<bool> m_gaveUp{false};
};
