// Which of the two package servers (primary and fallback, the same folder and
// file name on each) the units fetch from, and when to leave it. A server
// that answers a range request with the whole file, or kWrongRepliesToLeave
// times in a row with a reply other than the one asked for (status, length,
// Content-Range), is refused for the round; one from which no byte of a
// right reply has arrived for kSwitchAfterMs while chunks are outstanding is
// left for the other one. When both are refused, or nothing has arrived for
// kGiveUpAfterMs, the download is given up (the controller tells the user
// and stops the units; the partial file and its resume table stay). A new
// round (the player starts again) begins with both servers trusted.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/CriticalSection.h"

class ServerWatch {
public:
    // The millisecond clock (GetTickCount); tests substitute their own.
    using TickCountFn = DWORD(WINAPI*)();
    static TickCountFn s_tickCount;

    static constexpr DWORD kSwitchAfterMs = 20000;
    static constexpr DWORD kGiveUpAfterMs = 60000;
    // Wrong replies in a row (no whole chunk between them) that refuse a
    // server: a few transient error pages do not, a stale copy soon does.
    static constexpr uint32_t kWrongRepliesToLeave = 8;

    ServerWatch() = default;
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // The server in use and the other one ("" when there is none); roots end
    // in "/". Set before the download starts.
    void SetCurrent(const std::string& root);
    void SetOther(const std::string& root);
    // A new round with `current` in use: no server refused, nothing given
    // up, nothing watched. While no unit runs.
    void NewRound(const std::string& current, const std::string& other);
    // The root that requests go to now; returns the number of switches so
    // far, which changes whenever the root does. Any thread.
    uint32_t Current(std::string& root) const;
    uint32_t Switches() const { return m_switches; }

    // Chunks were queued: the quiet time starts now. Ended when the download
    // is complete.
    void Begin();
    void End();
    // Bytes of a right range reply arrived. Any thread.
    void NoteDelivery();
    // A whole chunk arrived rightly from `root`: its wrong replies are forgiven.
    void NoteChunkArrived(const std::string& root);
    // `root` answered a range request with a reply other than the one asked
    // for; the kWrongRepliesToLeave-th in a row refuses it as below.
    void NoteWrongReply(const std::string& root);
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
    int IndexOf(const std::string& root) const;
    // Refuses `server` for the round (logged); when it is the one in use the
    // other takes over, or the download is given up.
    void Refuse(int server, const std::string& line);
    bool CanSwitch() const;
    void Switch(DWORD now);
    void GiveUp(const char* reason);

    // All below under m_lock, except the atomics, which are also read
    // without it (Switches and HasGivenUp at every unit turn).
    mutable CriticalSection m_lock;
    std::string m_roots[2];
    bool m_refused[2] = {false, false};
    uint32_t m_wrongReplies[2] = {0, 0};
    int m_current = 0;
    bool m_watching = false;
    DWORD m_lastSwitch = 0;
    std::atomic<DWORD> m_lastDelivery{0};
    std::atomic<uint32_t> m_switches{0};
    std::atomic<bool> m_gaveUp{false};
};
