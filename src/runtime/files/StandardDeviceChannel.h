#pragma once

#include "platform/HostResult.h"
#include "runtime/files/Channel.h"
#include "runtime/files/KeyboardBytes.h"

namespace tidemark {

class Screen;

// CON, in any directory and with any extension: the standard input device when read, the
// standard output device when written, both character devices. Output goes the way of the
// program's own console output (the display, or standard output when that is redirected);
// input comes from the keyboard bytes.
class StandardDeviceChannel final : public Channel {
public:
    StandardDeviceChannel(
        HostFiles& files, ChannelMode mode, std::string path, Screen& screen, KeyboardBytes bytes);

protected:
    HostResult<std::size_t> hostRead(std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> hostWrite(std::span<const std::uint8_t> bytes) override;
    HostError hostTruncate() override { return HostError::None; }
    HostError hostClose() override { return HostError::None; }

private:
    Screen& m_screen;
    KeyboardBytes m_bytes;
};

} // namespace tidemark
