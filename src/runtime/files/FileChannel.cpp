#include "runtime/files/FileChannel.h"

#include "platform/HostFiles.h"
#include "runtime/errors/RuntimeError.h"

#include <cerrno>

namespace tidemark {

FileChannel::FileChannel(
    HostFiles& files, int fd, ChannelMode mode, std::string path, std::uint8_t flags)
    : m_files(files)
    , m_fd(fd)
    , m_mode(mode)
    , m_flags(static_cast<std::uint8_t>(flags | ChannelFlags::MoreData))
    , m_path(std::move(path))
{
    if (isDevice())
        m_bufferSize = 1;
    else
        m_bufferSize = mode == ChannelMode::Input ? InputBufferSize : OutputBufferSize;
    m_buffer.resize(m_bufferSize);
    m_fastRead = mode == ChannelMode::Input;
    m_fastWrite = mode == ChannelMode::Output && !isDevice();
}

FileChannel::FileChannel(
    HostFiles& files, ChannelMode mode, DeviceCode code, std::string path, unsigned width)
    : m_files(files)
    , m_mode(mode)
    , m_deviceCode(code)
    , m_width(width)
    , m_flags(ChannelFlags::MoreData)
    , m_path(std::move(path))
{
}

FileChannel::~FileChannel()
{
    if (m_fd >= 0)
        m_files.close(m_fd);
}

int FileChannel::readByteSlow()
{
    if (m_mode != ChannelMode::Input || m_deviceCode != DeviceCode::File)
        raiseError(ErrBadFileMode);
    if (!hasFlag(ChannelFlags::MoreData))
        return EndOfData;
    if (m_position == m_fillCount) {
        long count = m_files.read(m_fd, std::span(m_buffer.data(), m_bufferSize));
        if (count < 0)
            raiseIoError(count);
        if (count == 0) {
            m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::MoreData);
            m_fastRead = false;
            return EndOfData;
        }
        m_fillCount = static_cast<std::size_t>(count);
        m_position = 0;
    }
    std::uint8_t byte = m_buffer[m_position++];
    if (byte == 0x1A && !isDevice() && !hasFlag(ChannelFlags::BinaryDevice)) {
        // The logical end of a disk file: the 1Ah stays the next byte and nothing more is read.
        --m_position;
        m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::MoreData);
        m_fastRead = false;
        return EndOfData;
    }
    return byte;
}

void FileChannel::unreadByteSlow()
{
    raiseError(ErrIllegalFunctionCall);
}

void FileChannel::writeByteSlow(std::uint8_t byte)
{
    if (m_mode != ChannelMode::Output || m_deviceCode != DeviceCode::File)
        raiseError(ErrBadFileMode);
    if (byte == 0x1A && isDevice())
        return;
    if (m_position == m_bufferSize)
        flushBuffer();
    m_buffer[m_position++] = byte;
    if (byte == 0x0D)
        m_column = 0;
    else if (byte >= 0x20)
        ++m_column;
}

void FileChannel::flushBuffer()
{
    if (m_fd < 0)
        return;
    if (hasFlag(ChannelFlags::TruncatePending)) {
        m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::TruncatePending);
        int result = m_files.truncateHere(m_fd);
        if (result < 0)
            raiseIoError(result);
    }
    std::size_t waiting = m_position;
    m_position = 0;
    if (waiting == 0)
        return;
    long written = m_files.write(m_fd, std::span<const std::uint8_t>(m_buffer.data(), waiting));
    if (written < 0 && written != -ENOSPC && written != -EFBIG && written != -EDQUOT)
        raiseIoError(written);
    if (written < 0 || static_cast<std::size_t>(written) < waiting) {
        // A short write: the channel is closed and given up before the error is raised.
        m_files.close(m_fd);
        m_fd = -1;
        raiseError(isDevice() ? ErrDeviceIoError : ErrDiskFull);
    }
}

std::int16_t FileChannel::deviceEndTest()
{
    raiseError(ErrIllegalFunctionCall);
}

void FileChannel::close()
{
    if (m_fd < 0)
        return;
    if (m_mode == ChannelMode::Output && !isDevice())
        flushBuffer();
    if (m_fd < 0)
        return;
    int fd = m_fd;
    m_fd = -1;
    int result = m_files.close(fd);
    if (result < 0)
        raiseIoError(result);
}

void FileChannel::targetPutString(std::string_view text)
{
    for (char c : text)
        writeByte(static_cast<std::uint8_t>(c));
}

void FileChannel::targetLineEnd()
{
    writeByte(0x0D);
    writeByte(0x0A);
}

void FileChannel::raiseIoError(long hostError)
{
    int error = static_cast<int>(-hostError);
    if (isDevice())
        raiseError(ErrDeviceIoError);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        raiseError(ErrDiskFull);
    case EIO:
        raiseError(ErrDeviceIoError);
    case EROFS:
    case EAGAIN:
    case ETXTBSY:
        raiseError(ErrPermissionDenied);
    case ENXIO:
    case ENODEV:
        raiseError(ErrDiskNotReady);
    default:
        raiseError(ErrPathFileAccess);
    }
}

} // namespace tidemark
