#include "runtime/files/FileChannel.h"

#include <cerrno>

#include "platform/HostFiles.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/HostErrors.h"
#include "runtime/files/WriteGathering.h"

namespace tidemark {

namespace {

constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t EndOfFileMark = 0x1A;

// The host's ways of saying that the disk is full; DOS says it with a short count.
bool isDiskFull(long hostError)
{
    return hostError == -ENOSPC || hostError == -EDQUOT || hostError == -EFBIG;
}

} // namespace

FileChannel::FileChannel(HostFiles& files, int fd, ChannelMode mode, std::string path,
    std::uint8_t flags, std::uint64_t device, std::uint64_t inode)
    : m_files(files)
    , m_fd(fd)
    , m_mode(mode)
    , m_flags(static_cast<std::uint8_t>(flags | ChannelFlags::MoreData))
    , m_path(std::move(path))
    , m_hostDevice(device)
    , m_hostInode(inode)
    , m_hostOpen(true)
{
    // A character device moves one byte per host call, so that nothing waits in a buffer.
    m_bufferSize = isDevice() ? 1 : mode == ChannelMode::Input ? InputBufferSize : BufferSize;
    m_buffer.resize(m_bufferSize);
    m_fastRead = mode == ChannelMode::Input;
    m_fastWrite = mode == ChannelMode::Output && !isDevice();
    m_blockEnd = m_bufferSize;
}

FileChannel::FileChannel(HostFiles& files, ChannelMode mode, DeviceCode code, std::string path,
    unsigned width, std::uint8_t flags)
    : m_files(files)
    , m_mode(mode)
    , m_deviceCode(code)
    , m_width(width)
    , m_flags(static_cast<std::uint8_t>(flags | ChannelFlags::MoreData))
    , m_path(std::move(path))
{
}

FileChannel::~FileChannel()
{
    if (m_gathers)
        m_gathering->leave(*this);
    if (m_hostOpen && m_fd >= 0)
        m_files.close(m_fd);
}

void FileChannel::joinGathering(WriteGathering& gathering, bool regularFile)
{
    if (m_gathering)
        return;
    m_gathering = &gathering;
    m_readsMayWait = !regularFile;
    if (!m_fastWrite || !regularFile)
        return;
    std::size_t blocks = gathering.blocksPerHostWrite();
    m_buffer.resize(blocks * BufferSize);
    m_blockSteps.assign(blocks, 0);
    gathering.enrol(*this);
    m_gathers = true;
}

int FileChannel::readByteSlow()
{
    if (m_deviceCode != DeviceCode::File)
        raiseError(ErrIllegalFunctionCall);
    if (m_mode != ChannelMode::Input)
        raiseError(ErrBadFileMode);
    if (!hasFlag(ChannelFlags::MoreData) || !m_hostOpen)
        return EndOfData;
    if (m_position == m_fillCount) {
        beforeWaitingRead();
        long count = hostRead(std::span(m_buffer.data(), m_bufferSize));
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
    if (byte == EndOfFileMark && !isDevice() && !hasFlag(ChannelFlags::BinaryDevice)) {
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
    if (m_deviceCode != DeviceCode::File)
        raiseError(ErrIllegalFunctionCall);
    if (m_mode != ChannelMode::Output)
        raiseError(ErrBadFileMode);
    if (byte == EndOfFileMark && isDevice())
        return;
    if (m_position == m_blockEnd)
        writeOutBlock();
    m_buffer[m_position++] = byte;
    if (byte == CarriageReturn)
        m_column = 0;
    else if (byte >= 0x20)
        ++m_column;
}

void FileChannel::flushBuffer()
{
    if (!m_gathers) {
        flushUngathered();
        return;
    }
    writeGathered(m_gatheredBlocks, m_position);
}

void FileChannel::handOverBlocks()
{
    if (m_gathers && m_gatheredBlocks > 0)
        writeGathered(m_gatheredBlocks, m_gatheredBlocks * BufferSize);
}

void FileChannel::writeOutBlock()
{
    if (!m_gathers) {
        flushUngathered();
        return;
    }
    m_blockSteps[m_gatheredBlocks++] = m_gathering->stepLocation();
    if (m_blockEnd < m_buffer.size()) {
        m_blockEnd += BufferSize;
        return;
    }
    handOverBlocks();
}

void FileChannel::beforeWaitingRead()
{
    if (m_readsMayWait && m_gathering)
        m_gathering->handOver();
}

void FileChannel::writeGathered(std::size_t blocks, std::size_t end)
{
    if (!m_hostOpen) {
        dropWaitingBytes();
        return;
    }
    // The bytes past `end` (the block in progress) stay in the buffer for a later hand-over.
    const std::size_t kept = m_position - end;
    const std::uint16_t stepNow = m_gathering->stepLocation();
    auto stepOf = [&](std::size_t block) { return block < blocks ? m_blockSteps[block] : stepNow; };
    cutIfPending(stepOf(0));

    // One host write for all the blocks. When the host takes fewer bytes than asked, the blocks
    // after the ones it took go one host write each, as their own write-outs would have gone:
    // a write that the host refuses or cuts short is then the write-out of a single block, and
    // it fails as that write-out would have failed.
    std::size_t done = 0;
    bool singly = false;
    while (done < end) {
        const std::size_t block = done / BufferSize;
        const std::size_t blockEnd = std::min(end, (block + 1) * BufferSize);
        const std::size_t chunkEnd = singly ? blockEnd : end;
        long written
            = hostWrite(std::span<const std::uint8_t>(m_buffer.data() + done, chunkEnd - done));
        if (written >= 0 && static_cast<std::size_t>(written) == chunkEnd - done) {
            done = chunkEnd;
            continue;
        }
        if (chunkEnd > blockEnd && written <= 0) {
            singly = true;
            continue;
        }
        if (written > 0 && (done + static_cast<std::size_t>(written)) % BufferSize == 0) {
            done += static_cast<std::size_t>(written);
            singly = true;
            continue;
        }
        // The write-out of one block failed, or the host took only a part of it.
        std::size_t failed
            = written > 0 ? (done + static_cast<std::size_t>(written)) / BufferSize : block;
        m_gathering->reportAt(stepOf(failed));
        dropWaitingBytes();
        if (written < 0 && !isDiskFull(written))
            raiseIoError(written);
        m_hostOpen = false;
        hostClose();
        markRemoved();
        raiseError(ErrDiskFull);
    }
    if (kept > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + end, kept);
    m_position = kept;
    m_gatheredBlocks = 0;
    m_blockEnd = BufferSize;
}

void FileChannel::cutIfPending(std::uint16_t step)
{
    if (!hasFlag(ChannelFlags::TruncatePending))
        return;
    m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::TruncatePending);
    // Cutting an empty file changes nothing, while some file systems write a file that was cut
    // out in full at its close: only a file with content is cut.
    HostFiles::Status status;
    int result = m_files.status(m_fd, status);
    if (result == 0 && status.size > 0)
        result = hostTruncate();
    if (result < 0) {
        // The bytes meant for the emptied file never land on the old content.
        m_gathering->reportAt(step);
        dropWaitingBytes();
        raiseIoError(result);
    }
}

void FileChannel::dropWaitingBytes()
{
    m_position = 0;
    m_gatheredBlocks = 0;
    m_blockEnd = m_gathers ? BufferSize : m_bufferSize;
}

void FileChannel::flushUngathered()
{
    if (!m_hostOpen) {
        m_position = 0;
        return;
    }
    // The waiting bytes are given up before the cut and the write, so that a failed write is not
    // repeated and bytes meant for an emptied file never land on the old content.
    std::size_t waiting = m_position;
    m_position = 0;
    if (hasFlag(ChannelFlags::TruncatePending)) {
        m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::TruncatePending);
        // Cutting an empty file changes nothing, while some file systems write a file that was
        // cut out in full at its close: only a file with content is cut.
        HostFiles::Status status;
        if (int result = m_files.status(m_fd, status); result < 0)
            raiseIoError(result);
        if (status.size > 0) {
            if (int result = hostTruncate(); result < 0)
                raiseIoError(result);
        }
    }
    if (waiting == 0)
        return;
    long written = hostWrite(std::span<const std::uint8_t>(m_buffer.data(), waiting));
    if (written < 0 && !isDiskFull(written))
        raiseIoError(written);
    std::size_t accepted = hasFlag(ChannelFlags::ConsoleOut) ? waiting - 1 : waiting;
    if (written < 0 || static_cast<std::size_t>(written) < accepted) {
        // A short write: the channel is given up before the error is raised, so that the ending
        // neither writes to it again nor closes it a second time.
        m_hostOpen = false;
        hostClose();
        markRemoved();
        raiseError(isDevice() ? ErrDeviceIoError : ErrDiskFull);
    }
}

std::int16_t FileChannel::deviceEndTest()
{
    raiseError(ErrIllegalFunctionCall);
}

void FileChannel::close()
{
    if (m_removed)
        return;
    if (m_hostOpen && m_mode == ChannelMode::Output && !isDevice())
        flushBuffer();
    if (m_removed)
        return;
    bool hostOpen = m_hostOpen;
    m_hostOpen = false;
    markRemoved();
    if (!hostOpen)
        return;
    if (int result = hostClose(); result < 0)
        raiseIoError(result);
}

void FileChannel::targetPutString(std::string_view text)
{
    for (char c : text)
        writeByte(static_cast<std::uint8_t>(c));
}

void FileChannel::targetLineEnd()
{
    writeByte(CarriageReturn);
    writeByte(LineFeed);
}

long FileChannel::hostRead(std::span<std::uint8_t> buffer)
{
    return m_files.read(m_fd, buffer);
}

long FileChannel::hostWrite(std::span<const std::uint8_t> bytes)
{
    return m_files.write(m_fd, bytes);
}

int FileChannel::hostTruncate()
{
    return m_files.truncateHere(m_fd);
}

int FileChannel::hostClose()
{
    int fd = m_fd;
    m_fd = -1;
    return fd >= 0 ? m_files.close(fd) : 0;
}

void FileChannel::markRemoved()
{
    m_removed = true;
    m_fastRead = false;
    m_fastWrite = false;
    m_position = 0;
    m_fillCount = 0;
    m_gatheredBlocks = 0;
}

void FileChannel::raiseIoError(long hostError)
{
    raiseError(errorForIo(static_cast<int>(-hostError), isDevice()));
}

} // namespace tidemark
