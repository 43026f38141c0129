#pragma once

#include "runtime/files/DeviceChannel.h"

namespace tidemark {

class Screen;

// CONS: opened for output: each byte goes out at once by direct console output, except FFh,
// which is never written. Its column is always 0 and its width 255, so print output never gets
// an extra line end. Every input operation is a bad file mode. Where the bytes go to standard
// output, a write that it refuses raises its error, as on CON.
class ConsoleChannel final : public DeviceChannel {
public:
    // `outputOnDisk`: standard output is a disk file, not a character device or a pipe.
    ConsoleChannel(std::string path, Screen& screen, bool outputOnDisk);

    bool deviceAtEnd() override;
    int readByte() override;
    void unreadByte() override;
    void writeByte(std::uint8_t byte) override;

    unsigned targetColumn() override { return 0; }
    void targetPutString(std::string_view text) override;
    void targetLineEnd() override;

private:
    void show(std::string_view bytes);

    Screen& m_screen;
    bool m_outputOnDisk = false;
};

} // namespace tidemark
