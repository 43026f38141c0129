/*
 * Serves a file channel's host calls from the console: the base class gets -1 for a descriptor,
 * reads draw on the keyboard bytes and writes go to the screen.
 */
#include "runtime/files/StandardDeviceChannel.h"

#include "runtime/console/Screen.h"

namespace tidemark {

StandardDeviceChannel::StandardDeviceChannel(HostFiles& files, ChannelMode mode, std::string path,
    Screen& screen, KeyboardBytes bytes, bool outputOnDisk)
    : FileChannel(files, -1, mode, std::move(path),
        static_cast<std::uint8_t>(ChannelFlags::IsDevice
            | (mode == ChannelMode::Input ? ChannelFlags::ConsoleIn : ChannelFlags::ConsoleOut)),
        0, 0)
    , m_screen(screen)
    , m_bytes(bytes)
    , m_outputOnDisk(outputOnDisk)
{
}

HostResult<std::size_t> StandardDeviceChannel::hostRead(std::span<std::uint8_t> buffer)
{
    if (buffer.empty())
        return {};
    // At most one byte is taken per call, so a 512-byte buffer still comes back with a count of 1.
    int byte = m_bytes.readByte();
    if (byte == KeyboardBytes::Failed)
        return {.error = HostError::InputOutput};
    // The end of input is an empty result without an error; only Failed becomes one.
    if (byte == KeyboardBytes::EndOfInput)
        return {};
    buffer[0] = static_cast<std::uint8_t>(byte);
    return {.value = 1};
}

HostResult<std::size_t> StandardDeviceChannel::hostWrite(std::span<const std::uint8_t> bytes)
{
    const HostError error = m_screen.consoleOut(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error != HostError::None)
        return {.error = error};
    return {.value = bytes.size()};
}

} // namespace tidemark
