/*
 * Chains three parts, each built on the one before: the sink draws, the meter decides when, and
 * the watched files feed it.
 */
#include "progress/DialogueProgress.h"

#include "conversion/ConversionDriver.h"
#include "conversion/FieldLayout.h"

namespace tidemark {

DialogueProgress::DialogueProgress(
    HostFiles& host, Clock& clock, Terminal* terminal, TerminalDisplay* display)
    : m_host(host)
{
    if (!terminal || !display)
        return;
    m_sink.emplace(*display, *terminal);
    m_meter.emplace(clock, *m_sink, DelayMs, FieldLayout::RecordBytes);
    m_files.emplace(host, *m_meter);
}

HostFiles& DialogueProgress::files()
{
    if (m_files)
        return *m_files;
    return m_host;
}

void DialogueProgress::countRecordsOf(const ConversionDriver& driver)
{
    // The driver is held by reference and must outlive the meter's last draw.
    if (m_meter)
        m_meter->countRecords([&driver] { return driver.recordsWritten(); });
}

} // namespace tidemark
