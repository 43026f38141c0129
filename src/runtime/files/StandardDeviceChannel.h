#pragma once

#include "platform/HostResult.h"
#include "runtime/files/FileChannel.h"
#include "runtime/files/KeyboardBytes.h"

namespace tidemark {

class Screen;

// CON, in any directory and with any extension: the standard input device when read, the
// standard output device when written, both character devices. Output goes the way of the
// program's own console output (the display, or standard output when that is redirected), and
// a write that standard output refuses raises its error: on a disk file a full disk is "Disk
// full", on anything else "Device I/O error". Input comes from the keyboard bytes.
class StandardDeviceChannel final : public FileChannel {
public:
    // `outputOnDisk`: standard output is a disk file, not a character device or a pipe.
    StandardDeviceChannel(HostFiles& files, ChannelMode mode, std::string path, Screen& screen,
        KeyboardBytes bytes, bool outputOnDisk);

protected:
    HostResult<std::size_t> hostRead(std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> hostWrite(std::span<const std::uint8_t> bytes) override;
    HostError hostTruncate() override { return HostError::None; }
    HostError hostCutBack(std::size_t) override { return HostError::Other; }
    HostError hostClose() override { return HostError::None; }
    bool failsAsCharacterDevice() const override { return !m_outputOnDisk; }

private:
    Screen& m_screen;
    KeyboardBytes m_bytes;
    bool m_outputOnDisk = false;
};

} // namespace tidemark
