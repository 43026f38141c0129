#pragma once

#include "runtime/files/DeviceChannel.h"
#include "runtime/files/KeyboardBytes.h"

namespace tidemark {

// KYBD: opened for input: the bytes typed on the keyboard, one at a time. It has no end test
// (asking for one is an illegal function call) and takes no output.
class KeyboardChannel final : public DeviceChannel {
public:
    KeyboardChannel(std::string path, KeyboardBytes bytes);

    bool deviceAtEnd() override;
    int readByte() override;
    void unreadByte() override;

private:
    KeyboardBytes m_bytes;
    int m_lastByte = EndOfData;
    bool m_stepBack = false;
};

} // namespace tidemark
