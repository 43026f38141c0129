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
    int byte = m_terminal ? m_terminal->readByte(-1) : m_streams.readInputByte();
    return byte >= 0 ? byte : EndOfInput;
}

} // namespace tidemark
