/*
 * Plays a scripted terminal: output is collected in one string, and input comes from a queue of
 * entries that readByte takes from the front. The typing and queueing methods fill that queue, and
 * with a clock a read also moves the time on. Capability answers come from two tables that the
 * constructor fills and a test may change afterwards.
 */
#include "platform/twins/MemoryTerminal.h"

#include "platform/twins/ManualClock.h"

namespace tidemark {

// The strings keep their parameter codes, as in "cup", and capability returns them unexpanded.
MemoryTerminal::MemoryTerminal()
    : m_strings {
        // Cursor and screen.
        { "cup", "\x1b[%i%p1%d;%p2%dH" },
        { "el", "\x1b[K" },
        { "clear", "\x1b[H\x1b[2J" },
        { "sgr0", "\x1b(B\x1b[m" },
        { "civis", "\x1b[?25l" },
        { "cnorm", "\x1b[?12l\x1b[?25h" },
        { "cvvis", "\x1b[?12;25h" },
        { "bel", "\x07" },
        { "Ss", "\x1b[%p1%d q" },
        { "Se", "\x1b[2 q" },
        { "rmam", "\x1b[?7l" },
        { "smam", "\x1b[?7h" },
        { "u7", "\x1b[6n" },
        // Keys.
        { "kbs", "\x7f" },
        { "kcuu1", "\x1bOA" },
        { "kcud1", "\x1bOB" },
        { "kcuf1", "\x1bOC" },
        { "kcub1", "\x1bOD" },
        { "khome", "\x1bOH" },
        { "kend", "\x1bOF" },
        { "kich1", "\x1b[2~" },
        { "kdch1", "\x1b[3~" },
        { "kpp", "\x1b[5~" },
        { "knp", "\x1b[6~" },
        { "kcbt", "\x1b[Z" },
        { "kf1", "\x1bOP" },
        { "kf2", "\x1bOQ" },
        { "kf3", "\x1bOR" },
        { "kf4", "\x1bOS" },
        { "kf5", "\x1b[15~" },
        { "kf6", "\x1b[17~" },
        { "kf7", "\x1b[18~" },
        { "kf8", "\x1b[19~" },
        { "kf9", "\x1b[20~" },
        { "kf10", "\x1b[21~" },
        { "kf11", "\x1b[23~" },
        { "kf12", "\x1b[24~" },
        { "kLFT5", "\x1b[1;5D" },
        { "kRIT5", "\x1b[1;5C" },
        { "kUP5", "\x1b[1;5A" },
        { "kDN5", "\x1b[1;5B" },
        { "kHOM5", "\x1b[1;5H" },
        { "kEND5", "\x1b[1;5F" },
    }
    , m_flags { "am", "xenl", "bce", "km" }
{
}

MemoryTerminal::MemoryTerminal(ManualClock& clock)
    : MemoryTerminal()
{
    // Held by pointer, so the clock must outlive the terminal.
    m_clock = &clock;
}

void MemoryTerminal::write(std::string_view bytes)
{
    m_written.append(bytes);
    ++m_writeCount;
}

int MemoryTerminal::readByte(int timeoutMs)
{
    std::uint64_t nowMs = m_clock ? m_clock->nowMs() : 0;
    note("read(" + std::to_string(timeoutMs) + ")@" + std::to_string(nowMs));
    if (m_script.empty() && timeoutMs < 0)
        return Closed;
    std::uint64_t limitMs = nowMs + static_cast<std::uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
    // With the clock at 1000 and a timeout of 50, an entry at 1030 is served and sets the clock to
    // 1030; one at 1080 stays queued and the read times out at 1050. A negative timeout skips the
    // comparison and waits for the entry however late it is.
    if (m_script.empty() || (m_clock && timeoutMs >= 0 && m_script.front().atMs > limitMs)) {
        if (m_clock && timeoutMs >= 0)
            m_clock->setNowMs(limitMs);
        return TimedOut;
    }
    Entry next = std::move(m_script.front());
    // Taken off the queue before its action runs, so the action can itself queue entries without
    // disturbing this one.
    m_script.pop_front();
    // An entry that is already due leaves the clock alone, which would otherwise run backwards.
    if (m_clock && next.atMs > nowMs)
        m_clock->setNowMs(next.atMs);
    return next.action ? next.action() : next.result;
}

void MemoryTerminal::enterRawMode()
{
    note("raw mode");
    m_rawMode = true;
    ++m_rawModeEntries;
}

void MemoryTerminal::restoreMode()
{
    note("mode restored");
    m_rawMode = false;
}

std::string MemoryTerminal::capability(const char* name)
{
    auto found = m_strings.find(std::string_view(name));
    return found == m_strings.end() ? std::string() : found->second;
}

bool MemoryTerminal::hasFlag(const char* name)
{
    return m_flags.contains(std::string_view(name));
}

void MemoryTerminal::type(std::string_view bytes, std::uint64_t atMs)
{
    // Through unsigned char, byte 0xE9 is read as 233 and not as a negative number. Entries are
    // served in queue order, so one with an earlier time waits behind a later one.
    for (char c : bytes)
        m_script.push_back({atMs, static_cast<unsigned char>(c), {}});
}

void MemoryTerminal::queueResult(int result, std::uint64_t atMs)
{
    m_script.push_back({atMs, result, {}});
}

void MemoryTerminal::queueAction(std::function<int()> action)
{
    // Time 0 makes the action due as soon as it reaches the front.
    m_script.push_back({0, 0, std::move(action)});
}

void MemoryTerminal::setCapability(std::string_view name, std::string_view value)
{
    if (value.empty())
        m_strings.erase(std::string(name));
    else
        m_strings.insert_or_assign(std::string(name), std::string(value));
}

void MemoryTerminal::setFlag(std::string_view name, bool present)
{
    if (present)
        m_flags.insert(std::string(name));
    else
        m_flags.erase(std::string(name));
}

void MemoryTerminal::note(std::string entry)
{
    if (m_log)
        m_log->push_back(std::move(entry));
}

std::string MemoryTerminal::takeWritten()
{
    // Only the mark moves; written() still returns everything from the start.
    std::string taken = m_written.substr(m_taken);
    m_taken = m_written.size();
    return taken;
}

} // namespace tidemark
