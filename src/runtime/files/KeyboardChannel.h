#pragma once

#include "runtime/files/Channel.h"
#include "runtime/files/KeyboardBytes.h"

namespace tidemark {

// KYBD: opened for input: the bytes typed on the keyboard, one at a time. It has no end test
// (asking for one is an illegal function call) and takes no output.
class KeyboardChannel final : public Channel {
public:
    KeyboardChannel(HostFiles& files, std::string path, KeyboardBytes bytes);

    bool deviceAtEnd() override;

protected:
    int readByteSlow() override;
    void unreadByteSlow() override;

private:
    KeyboardBytes m_bytes;
    int m_lastByte = EndOfData;
    bool m_stepBack = false;
};

} // namespace tidemark
