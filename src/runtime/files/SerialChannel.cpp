/*
 * Parses serial port options and moves single bytes between a channel and the port's descriptor.
 * The channel itself takes only the binary flag from the options. A read goes through readByte to
 * receiveByte, and its result is kept so that unreadByte can have it delivered once more. The
 * channel owns the descriptor: close or the destructor gives it back, and a negative one means
 * there is no port to use, so reads end at once and output is dropped.
 */
#include "runtime/files/SerialChannel.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/HostFiles.h"
#include "platform/PortInput.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/DosPath.h"
#include "runtime/files/HostErrors.h"

namespace tidemark {

namespace {

constexpr std::array<unsigned, 14> Speeds
    = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<unsigned> number(std::string_view text)
{
    // Six digits are enough for the highest speed, 115200, and keep the value at 999999 or less,
    // so the sum below cannot overflow.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

} // namespace

// Fields count by position: speed, parity, data bits, stop bits, binary option. An empty one among
// the first four keeps its default, so "1200,,7" sets the speed and the data bits and leaves the
// parity alone. A blank text gives all defaults; a bad field gives no options at all.
std::optional<SerialOptions> SerialOptions::parse(std::string_view text)
{
    SerialOptions options;
    if (trimmed(text).empty())
        return options;
    std::size_t index = 0;
    for (;;) {
        std::size_t comma = text.find(',');
        std::string_view part = trimmed(text.substr(0, comma));
        if (!part.empty()) {
            // The binary option may also come early, in place of any other field. It then moves
            // the index to 4, so a further comma makes it 5 and the text is refused.
            if (index == 4 || (index < 4 && isBinOption(part))) {
                if (!isBinOption(part) || options.binary)
                    return std::nullopt;
                options.binary = true;
                index = 4;
            } else if (index == 0) {
                auto speed = number(part);
                if (!speed || std::find(Speeds.begin(), Speeds.end(), *speed) == Speeds.end())
                    return std::nullopt;
                options.speed = *speed;
            } else if (index == 1) {
                char parity = part.size() == 1 ? upperCaseLetter(part[0]) : '\0';
                if (std::string_view("NEOSM").find(parity) == std::string_view::npos
                    || parity == '\0')
                    return std::nullopt;
                options.parity = parity;
            } else if (index == 2) {
                auto bits = number(part);
                if (!bits || *bits < 5 || *bits > 8)
                    return std::nullopt;
                options.dataBits = *bits;
            } else if (index == 3) {
                auto bits = number(part);
                if (!bits || (*bits != 1 && *bits != 2))
                    return std::nullopt;
                options.stopBits = *bits;
            }
        } else if (index == 4) {
            // The fifth field may be left out but not left empty: "9600,N,8,1" parses, while the
            // same text with one more comma fails.
            return std::nullopt;
        }
        if (comma == std::string_view::npos)
            return options;
        text.remove_prefix(comma + 1);
        if (++index > 4)
            return std::nullopt;
    }
}

SerialChannel::SerialChannel(HostFiles& files, int fd, ChannelMode mode, DeviceCode code,
    std::string path, const SerialOptions& options)
    : DeviceChannel(mode, code, std::move(path), 255,
        options.binary ? ChannelFlags::BinaryDevice : std::uint8_t{0})
    , m_files(files)
    , m_portFd(fd)
{
}

SerialChannel::~SerialChannel()
{
    // Reached with an open descriptor when close was not called; a failure to close is dropped
    // here rather than raised out of a destructor.
    if (m_portFd >= 0)
        m_files.close(m_portFd);
}

bool SerialChannel::deviceAtEnd()
{
    if (mode() != ChannelMode::Input)
        raiseError(ErrBadFileMode);
    // A result that was stepped back is still to be read, so the port is not asked.
    if (m_stepBack)
        return false;
    if (m_portFd < 0 || !hasFlag(ChannelFlags::MoreData))
        return true;
    // The end of a port's data is "nothing received yet": the test never waits for a byte.
    const HostResult<bool> waiting = portInputWaiting(m_portFd);
    if (waiting.failed())
        raiseError(errorForIo(waiting.error, true));
    return !waiting.value;
}

void SerialChannel::close()
{
    markRemoved();
    int fd = m_portFd;
    // Cleared before the host call, so that an error raised below does not leave the destructor to
    // close the same descriptor again.
    m_portFd = -1;
    if (fd >= 0) {
        if (const HostError error = m_files.close(fd); error != HostError::None)
            raiseError(errorForIo(error, true));
    }
}

int SerialChannel::readByte()
{
    if (mode() != ChannelMode::Input)
        raiseError(ErrBadFileMode);
    // Delivers the last result again, EndOfData included, without touching the port.
    if (m_stepBack) {
        m_stepBack = false;
        return m_lastByte;
    }
    m_lastByte = receiveByte();
    return m_lastByte;
}

void SerialChannel::unreadByte()
{
    m_stepBack = true;
}

void SerialChannel::writeByte(std::uint8_t byte)
{
    if (mode() != ChannelMode::Output)
        raiseError(ErrBadFileMode);
    if (m_portFd < 0)
        return;
    const HostResult<std::size_t> written
        = m_files.write(m_portFd, std::span<const std::uint8_t>(&byte, 1));
    if (written.failed())
        raiseError(errorForIo(written.error, true));
    // A write that reports no error but took no byte is raised as well, so the column below counts
    // only bytes the host accepted.
    if (written.value == 0)
        raiseError(ErrDeviceIoError);
    countColumn(byte);
}

int SerialChannel::receiveByte()
{
    if (m_portFd < 0 || !hasFlag(ChannelFlags::MoreData))
        return EndOfData;
    beforeWaitingRead();
    std::uint8_t byte = 0;
    const HostResult<std::size_t> read = m_files.read(m_portFd, std::span<std::uint8_t>(&byte, 1));
    if (read.failed())
        raiseError(errorForIo(read.error, true));
    // No error and no byte means that the data has ended, which is different from a failed read.
    if (read.value == 0) {
        markDataEnded();
        return EndOfData;
    }
    return byte;
}

} // namespace tidemark
