/*
 * Supplies the defaults of the run-time's own devices: byte operations raise until a derived class
 * overrides them, and string and line-end output run through the virtual writeByte.
 */
#include "runtime/files/DeviceChannel.h"

#include "runtime/errors/RuntimeError.h"
#include "runtime/files/WriteGathering.h"

namespace tidemark {

DeviceChannel::DeviceChannel(
    ChannelMode mode, DeviceCode code, std::string path, unsigned width, std::uint8_t flags)
    : Channel(mode)
    , m_deviceCode(code)
    , m_path(std::move(path))
    , m_width(width)
    , m_flags(static_cast<std::uint8_t>(flags | ChannelFlags::MoreData))
{
}

void DeviceChannel::joinGathering(WriteGathering& gathering, HostFileKind)
{
    // The first gathering stays; it is not owned, so it must outlive its use here.
    if (!m_gathering)
        m_gathering = &gathering;
}

void DeviceChannel::beforeWaitingRead()
{
    if (m_gathering)
        m_gathering->handOver();
}

int DeviceChannel::readByte()
{
    raiseError(ErrIllegalFunctionCall);
}

void DeviceChannel::unreadByte()
{
    raiseError(ErrIllegalFunctionCall);
}

void DeviceChannel::writeByte(std::uint8_t)
{
    raiseError(ErrIllegalFunctionCall);
}

bool DeviceChannel::deviceAtEnd()
{
    raiseError(ErrIllegalFunctionCall);
}

void DeviceChannel::targetPutString(std::string_view text)
{
    // If writeByte raises midway, the bytes before it have already been handled.
    for (char c : text)
        writeByte(static_cast<std::uint8_t>(c));
}

void DeviceChannel::targetLineEnd()
{
    writeByte(0x0D);
    writeByte(0x0A);
}

void DeviceChannel::countColumn(std::uint8_t byte)
{
    // "AB", CR, LF gives columns 1, 2, 0, 0: other control bytes, tab included, leave the count
    // alone.
    if (byte == 0x0D)
        m_column = 0;
    else if (byte >= 0x20)
        ++m_column;
}

} // namespace tidemark
