/*
 * Hands out input byte by byte from a buffer refilled by single reads of descriptor 0, and sends
 * output to descriptor 1. With a signal source, a refill first waits under its watch, and output
 * to anything but a regular file goes through its watched write; otherwise a plain loop writes.
 * The end of input and a cut output are remembered across calls.
 */
#include "platform/PosixStandardStreams.h"

#include "platform/HostErrorNumber.h"
#include "platform/PosixSignalSource.h"
#include "platform/StopSignalled.h"
#include "platform/TerminalDevice.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemark {

PosixStandardStreams::PosixStandardStreams(PosixSignalSource* signals, StandardDescriptors closed)
    : m_inputIsConsole(isatty(0) == 1)
    , m_outputIsConsole(isatty(1) == 1)
    , m_signals(signals)
    , m_closed(closed)
{
    // If fstat fails the flag stays false, and writeOutput uses its plain loop.
    struct stat output { };
    m_outputMayWait = ::fstat(1, &output) == 0 && !S_ISREG(output.st_mode);
}

void PosixStandardStreams::setDisplay(int terminalFd)
{
    m_outputIsConsole
        = isatty(1) == 1 && terminalFd >= 0 && terminalDevice(1) == terminalDevice(terminalFd);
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
    // m_end stays 0 here, so the next call tries to read again.
    if (count < 0 && errno == EINTR)
        return Interrupted;
    if (count <= 0) {
        // Nothing more can be had from it; a read error is no end of the data.
        m_end = count == 0 ? EndOfInput : Failed;
        return m_end;
    }
    // A read of 3 bytes sets m_fill to 3 and m_position to 1: the next two calls return the rest
    // without waiting, the one after refills.
    m_fill = count;
    m_position = 1;
    return m_buffer[0];
}

HostError PosixStandardStreams::writeOutput(std::string_view bytes)
{
    if (m_closed.outputClosed)
        return HostError::InputOutput;
    if (m_signals && m_outputMayWait) {
        // A write that a stop cut short is not taken up again: its first part would repeat.
        if (m_outputCut)
            throw StopSignalled(m_signals->stopSignal());
        const PosixSignalSource::Written written = m_signals->writeWatched(
            1, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (written.stopped) {
            // With 4 of 10 bytes taken, later calls throw at the check above; with none taken,
            // they may still try to write.
            m_outputCut = written.bytes > 0;
            throw StopSignalled(m_signals->stopSignal());
        }
        if (written.error != 0)
            return hostErrorOf(written.error);
        // Short without an error means the host write returned 0.
        return written.bytes < bytes.size() ? HostError::DiskFull : HostError::None;
    }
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
