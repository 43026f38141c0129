#pragma once

#include "runtime/files/Channel.h"

namespace tidemark {

class Screen;

// CONS: opened for output: each byte goes out at once by direct console output, except FFh,
// which is never written. Its column is always 0 and its width 255, so print output never gets
// an extra line end. Every input operation is a bad file mode.
class ConsoleChannel final : public Channel {
public:
    ConsoleChannel(HostFiles& files, std::string path, Screen& screen);

    bool deviceAtEnd() override;

    unsigned targetColumn() override { return 0; }
    void targetPutString(std::string_view text) override;
    void targetLineEnd() override;

protected:
    int readByteSlow() override;
    void unreadByteSlow() override;
    void writeByteSlow(std::uint8_t byte) override;

private:
    Screen& m_screen;
};

} // namespace tidemark
