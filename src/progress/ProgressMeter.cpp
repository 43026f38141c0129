/*
 * Adds up the bytes reported to it and redraws the line from those calls alone, with no timer of
 * its own. Opening the input has to come first, since bytes reported earlier are dropped, and
 * after finish nothing is drawn again.
 */
#include "progress/ProgressMeter.h"

#include "platform/Clock.h"
#include "progress/ProgressLine.h"
#include "progress/ProgressSink.h"

namespace tidemark {

ProgressMeter::ProgressMeter(
    Clock& clock, ProgressSink& sink, std::uint64_t startDelayMs, std::size_t recordBytes)
    : m_clock(clock)
    , m_sink(sink)
    , m_startDelayMs(startDelayMs)
    , m_recordBytes(recordBytes > 0 ? recordBytes : 1)
{
}

void ProgressMeter::inputOpened()
{
    // A second opening does not restart the time.
    if (m_started)
        return;
    m_started = true;
    m_startMs = m_clock.nowMs();
}

void ProgressMeter::bytesRead(std::uint64_t count)
{
    if (!m_started)
        return;
    m_read += count;
    update();
}

void ProgressMeter::bytesWritten(std::uint64_t count)
{
    if (!m_started)
        return;
    m_written += count;
    update();
}

void ProgressMeter::update()
{
    if (!m_started || m_finished)
        return;
    std::uint64_t now = m_clock.nowMs();
    std::uint64_t elapsed = now - m_startMs;
    if (elapsed < m_startDelayMs)
        return;
    // The first draw skips this check; after one at 1000 ms the next comes at 1100 or later.
    if (m_shown && now - m_lastDrawMs < RedrawIntervalMs)
        return;
    m_lastDrawMs = now;
    ProgressLine line{m_read, m_inputSize, records(), elapsed};
    m_sink.show(line.text(m_sink.columns()));
    m_shown = true;
}

std::uint64_t ProgressMeter::records() const
{
    if (m_recordsWritten)
        return m_recordsWritten();
    return (m_recordsRead ? m_read : m_written) / m_recordBytes;
}

void ProgressMeter::finish()
{
    // Set even when no line was shown, so that a late byte count cannot bring one up.
    m_finished = true;
    if (!m_shown)
        return;
    m_shown = false;
    m_sink.erase();
}

} // namespace tidemark
