/*
 * Keeps the choice between two server roots, fed from two sides: transfers report deliveries and
 * bad replies, while Check measures the quiet time. Both sides end in Switch or GiveUp. Public
 * methods that touch the roots or counters take m_lock, and the private helpers rely on their
 * caller holding it.
 */
#include "download/ServerWatch.h"

#include "log/LogWriter.h"

ServerWatch::TickCountFn ServerWatch::s_tickCount = ::GetTickCount;

void ServerWatch::SetCurrent(const std::string& root)
{
    ScopedLock held(m_lock);
    m_roots[m_current] = root;
}

void ServerWatch::SetOther(const std::string& root)
{
    ScopedLock held(m_lock);
    m_roots[OtherIndex()] = root;
}

void ServerWatch::NewRound(const std::string& current, const std::string& other)
{
    ScopedLock held(m_lock);
    m_current = 0;
    m_roots[0] = current;
    m_roots[1] = other;
    // m_switches is not reset here, so the count runs on across rounds.
    for (int server = 0; server < 2; ++server) {
        m_refused[server] = false;
        m_wrongReplies[server] = 0;
    }
    m_watching = false;
    m_gaveUp = false;
}

uint32_t ServerWatch::Current(std::string& root) const
{
    ScopedLock held(m_lock);
    // Root and count are read under one lock, so they belong together.
    root = m_roots[m_current];
    return m_switches;
}

void ServerWatch::Begin()
{
    ScopedLock held(m_lock);
    // Both clocks start before watching does; otherwise Check would measure from a stale time.
    m_lastDelivery = m_lastSwitch = s_tickCount();
    m_watching = true;
}

void ServerWatch::End()
{
    ScopedLock held(m_lock);
    m_watching = false;
}

// Takes no lock: the time is a single atomic value.
void ServerWatch::NoteDelivery() { m_lastDelivery = s_tickCount(); }

void ServerWatch::NoteChunkArrived(const std::string& root)
{
    NoteDelivery();
    ScopedLock held(m_lock);
    int server = IndexOf(root);
    if (server >= 0) m_wrongReplies[server] = 0;
}

void ServerWatch::NoteWrongReply(const std::string& root)
{
    ScopedLock held(m_lock);
    int server = IndexOf(root);
    // A server already refused is skipped, so it is logged and left only once.
    if (server < 0 || m_refused[server]) return;
    if (++m_wrongReplies[server] >= kWrongRepliesToLeave)
        Refuse(server, "Server answers ranges wrongly : " + root);
}

void ServerWatch::NoteRangeIgnored(const std::string& root)
{
    ScopedLock held(m_lock);
    int server = IndexOf(root);
    if (server >= 0 && !m_refused[server]) Refuse(server, "Server ignores byte ranges : " + root);
}

// Gives -1 for a root that is neither server's, which the callers ignore; if both roots are equal,
// the one in use is meant.
int ServerWatch::IndexOf(const std::string& root) const
{
    return root == m_roots[m_current]      ? m_current
           : root == m_roots[OtherIndex()] ? OtherIndex()
                                           : -1;
}

void ServerWatch::Refuse(int server, const std::string& line)
{
    m_refused[server] = true;
    WriteLog(LOG_ERROR, line);
    // Refusing the idle server changes nothing now, but CanSwitch will no longer allow a move to
    // it.
    if (server != m_current) return;
    if (CanSwitch())
        Switch(s_tickCount());
    else
        GiveUp("no server answers byte ranges rightly");
}

bool ServerWatch::Check()
{
    ScopedLock held(m_lock);
    if (!m_watching || m_gaveUp) return m_gaveUp;
    // Differences of tick counts stay right when the counter wraps.
    DWORD now = s_tickCount();
    DWORD quiet = now - m_lastDelivery;
    DWORD sinceSwitch = now - m_lastSwitch;
    // A switch does not restart the quiet time. If nothing arrives after Begin and neither server
    // is refused, Check switches at 20 s, back at 40 s and gives up at 60 s.
    if (quiet >= kGiveUpAfterMs)
        GiveUp("nothing arrived for 60 s");
    else if (quiet >= kSwitchAfterMs && sinceSwitch >= kSwitchAfterMs && CanSwitch())
        Switch(now);
    return m_gaveUp;
}

bool ServerWatch::CanSwitch() const
{
    return !m_roots[OtherIndex()].empty() && !m_refused[OtherIndex()];
}

void ServerWatch::Switch(DWORD now)
{
    m_current = OtherIndex();
    m_lastSwitch = now;
    ++m_switches;
    WriteLog(LOG_WARNING, "Download server switched to : " + m_roots[m_current]);
}

void ServerWatch::GiveUp(const char* reason)
{
    // Stays set until NewRound; Begin does not clear it.
    m_gaveUp = true;
    m_watching = false;
    WriteLog(LOG_ERROR, std::string("Download given up : ") + reason);
}
