#pragma once

#include <optional>
#include <string_view>

#include "runtime/files/DeviceChannel.h"

namespace tidemark {

class HostFiles;

// The line settings written after the colon of COM1: or COM2:, in the classic form
// "speed,parity,data,stop" with an optional ",BIN" after them. Every part may be left out or
// empty and takes its default then; blanks around the parts are ignored, letters may be in
// either case.
struct SerialOptions {
    unsigned speed = 9600; // 75 to 115200 bits per second, one of the standard rates
    char parity = 'N'; // N none, E even, O odd, S space, M mark
    unsigned dataBits = 8; // 5 to 8
    unsigned stopBits = 1; // 1 or 2
    bool binary = false; // BIN: every byte is data, 1Ah included

    // The options of `text`, or nothing when it is not understood.
    static std::optional<SerialOptions> parse(std::string_view text);
};

// COM1: and COM2: on the host's serial ports: bytes read and written one host call each, through
// the port's own line settings (the options are checked, not applied). Its end test never waits:
// the data ends where nothing has been received yet. Reading a byte waits for one.
class SerialChannel final : public DeviceChannel {
public:
    SerialChannel(HostFiles& files, int fd, ChannelMode mode, DeviceCode code, std::string path,
        const SerialOptions& options);
    ~SerialChannel() override;

    bool deviceAtEnd() override;
    void close() override;
    int readByte() override;
    void unreadByte() override;
    void writeByte(std::uint8_t byte) override;

private:
    int receiveByte();

    HostFiles& m_files;
    int m_portFd = -1;
    int m_lastByte = EndOfData;
    bool m_stepBack = false;
};

} // namespace tidemark
