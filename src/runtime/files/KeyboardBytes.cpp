#include "runtime/files/KeyboardBytes.h"

#include "platform/StandardStreams.h"
#include "platform/Terminal.h"

namespace tidemark {

KeyboardBytes::KeyboardBytes(StandardStreams& streams, Terminal* terminal)
    : m_streams(streams)
    , m_terminal(streams.inputIsConsole() ? terminal : nullptr)
{
}

int KeyboardBytes::readByte()
{
    for (;;) {
        int byte = m_terminal ? m_terminal->readByte(-1) : m_streams.readInputByte();
        if (byte >= 0)
            return byte;
        if (!m_terminal && byte == StandardStreams::Failed)
            return Failed;
        // A signal only interrupts the wait, SIGINT is ignored here; SIGTERM and SIGHUP end the
        // wait itself in the host layer, which throws StopSignalled.
        if (byte != Terminal::Interrupted && byte != StandardStreams::Interrupted)
            return EndOfInput;
    }
}

} // namespace tidemark
