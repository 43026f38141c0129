/*
 * Serves keyboard input one byte at a time from KeyboardBytes, keeping the last result so that it
 * can be handed out again after a step back.
 */
#include "runtime/files/KeyboardChannel.h"

#include "runtime/errors/RuntimeError.h"

namespace tidemark {

KeyboardChannel::KeyboardChannel(std::string path, KeyboardBytes bytes)
    : DeviceChannel(ChannelMode::Input, DeviceCode::Keyboard, std::move(path), 0)
    , m_bytes(bytes)
{
}

bool KeyboardChannel::deviceAtEnd()
{
    raiseError(ErrIllegalFunctionCall);
}

int KeyboardChannel::readByte()
{
    if (m_stepBack) {
        m_stepBack = false;
        return m_lastByte;
    }
    beforeWaitingRead();
    int byte = m_bytes.readByte();
    // EndOfInput and Failed are both negative, so either one reaches the caller as EndOfData.
    m_lastByte = byte < 0 ? EndOfData : byte;
    return m_lastByte;
}

void KeyboardChannel::unreadByte()
{
    m_stepBack = true;
}

} // namespace tidemark
