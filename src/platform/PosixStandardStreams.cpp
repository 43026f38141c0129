#include "platform/PosixStandardStreams.h"

#include "platform/HostErrorNumber.h"

#include "platform/PosixSignalSource.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace tidemark {

PosixStandardStreams::PosixStandardStreams(PosixSignalSource* signals, StandardDescriptors closed)
    : m_inputIsConsole(isatty(0) == 1)
    , m_outputIsConsole(isatty(1) == 1)
    , m_signals(signals)
    , m_closed(closed)
{
}

int PosixStandardStreams::readInputByte()
{
    if (m_position < m_fill)
        return m_buffer[m_position++];
    if (m_closed.inputClosed)
        return Failed;
    if (m_end != 0)
        return m_end;
    if (m_signals && m_signals->waitFor(0, POLLIN, -1) == PosixSignalSource::Wait::Woken)
        return Interrupted;
    ssize_t count = ::read(0, m_buffer, sizeof m_buffer);
    if (count < 0 && errno == EINTR)
        return Interrupted;
    if (count <= 0) {
        // Nothing more can be had from it; a read error is no end of the data.
        m_end = count == 0 ? EndOfInput : Failed;
        return m_end;
    }
    m_fill = count;
    m_position = 1;
    return m_buffer[0];
}

HostError PosixStandardStreams::writeOutput(std::string_view bytes)
{
    if (m_closed.outputClosed)
        return HostError::InputOutput;
    while (!bytes.empty()) {
        ssize_t written = ::write(1, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return hostErrorOf(errno);
        // Nothing written and no error: the file can take no more.
        if (written == 0)
            return HostError::DiskFull;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return HostError::None;
}

} // namespace tidemark
