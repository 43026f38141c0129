#include "runtime/files/FileChannel.h"

#include "platform/HostFiles.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/HostErrors.h"
#include "runtime/files/WriteGathering.h"

namespace tidemark {

namespace {

constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t EndOfFileMark = 0x1A;

} // namespace

FileChannel::FileChannel(HostFiles& files, int fd, ChannelMode mode, std::string path,
    std::uint8_t flags, std::uint64_t device, std::uint64_t inode)
    : Channel(mode, this)
    , m_files(files)
    , m_fd(fd)
    , m_flags(static_cast<std::uint8_t>(flags | ChannelFlags::MoreData))
    , m_path(std::move(path))
    , m_hostDevice(device)
    , m_hostInode(inode)
    , m_hostOpen(true)
{
    // A character device moves one byte per host call, so that nothing waits in a buffer.
    resizeBuffer(isDevice() ? 1 : mode == ChannelMode::Input ? InputBufferSize : BufferSize);
    m_fastRead = mode == ChannelMode::Input;
    m_fastWrite = mode == ChannelMode::Output && !isDevice();
    m_blockEnd = m_size;
}

FileChannel::~FileChannel()
{
    // The writer may still hold the buffer.
    if (m_gathering && m_gathering->writesFor(*this))
        m_gathering->awaitWriter();
    if (m_gathers)
        m_gathering->leave(*this);
    if (m_hostOpen && m_fd >= 0)
        m_files.close(m_fd);
}

void FileChannel::joinGathering(WriteGathering& gathering, HostFileKind kind)
{
    if (m_gathering)
        return;
    m_gathering = &gathering;
    m_readsMayWait = kind != HostFileKind::RegularFile;
    if (!m_fastWrite || kind == HostFileKind::Stream)
        return;
    std::size_t blocks = gathering.blocksPerHostWrite();
    // Only a regular file: a write to a pipe or a device may wait for ever, and the program must
    // stop at once then.
    m_threaded = blocks > 1 && kind == HostFileKind::RegularFile && gathering.usesWriterThread();
    if (m_threaded)
        blocks = gathering.blocksPerThreadedWrite();
    resizeBuffer(blocks * BufferSize);
    m_blockSteps.assign(blocks, 0);
    gathering.enrol(*this);
    m_gathers = true;
    if (m_threaded) {
        m_writeBuffer = ChannelBuffer(m_buffer.size());
        m_writeSteps.assign(blocks, 0);
    }
}

void FileChannel::resizeBuffer(std::size_t size)
{
    m_size = size;
    m_buffer = ChannelBuffer(size + Slack);
}

int FileChannel::readByteSlow()
{
    if (mode() != ChannelMode::Input)
        raiseError(ErrBadFileMode);
    if (!hasFlag(ChannelFlags::MoreData) || !m_hostOpen)
        return EndOfData;
    if (m_position == m_fillCount) {
        if (const HostError error = m_badBlock; error != HostError::None) {
            m_badBlock = HostError::None;
            raiseIoError(error);
        }
        beforeWaitingRead();
        HostResult<std::size_t> read = hostRead(std::span(m_buffer.data(), m_size));
        if (read.failed())
            read.value = readBlockByBlock(read.error);
        if (read.value == 0) {
            m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::MoreData);
            m_fastRead = false;
            return EndOfData;
        }
        m_fillCount = read.value;
        m_position = 0;
    }
    std::uint8_t byte = m_buffer[m_position++];
    if (byte == EndOfFileMark && !isDevice() && !hasFlag(ChannelFlags::BinaryDevice)
        && !m_everyByte) {
        // The logical end of a disk file: the 1Ah stays the next byte and nothing more is read.
        --m_position;
        m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::MoreData);
        m_fastRead = false;
        return EndOfData;
    }
    return byte;
}

std::size_t FileChannel::readBlockByBlock(HostError failure)
{
    // The records before a bad block are read as 512-byte reads would have read them: the read
    // is tried again one block a read from where it started, and the error of the first block
    // that fails comes when the reader needs that block. When every block reads, the host's
    // first answer still stands and ends the run here, at the read of the failed read's first
    // block.
    if (m_size <= BufferSize)
        raiseIoError(failure);
    std::size_t filled = 0;
    while (filled < m_size) {
        const std::size_t count = std::min(BufferSize, m_size - filled);
        const HostResult<std::size_t> block
            = hostRead(std::span<std::uint8_t>(m_buffer.data() + filled, count));
        if (block.failed()) {
            if (filled == 0)
                raiseIoError(block.error);
            m_badBlock = block.error;
            return filled;
        }
        if (block.value == 0)
            break;
        filled += block.value;
    }
    raiseIoError(failure);
}

void FileChannel::writeByteSlow(std::uint8_t byte)
{
    if (mode() != ChannelMode::Output)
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
    awaitWrite();
    writeGathered(m_gatheredBlocks, m_position);
}

void FileChannel::handOverBlocks()
{
    awaitWrite();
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
    if (m_blockEnd < m_size) {
        m_blockEnd += BufferSize;
        return;
    }
    if (m_threaded && m_hostOpen)
        startWrite();
    else
        handOverBlocks();
}

void FileChannel::beforeWaitingRead()
{
    if (m_readsMayWait && m_gathering)
        m_gathering->handOver();
}

void FileChannel::startWrite()
{
    // One write at a time: the one before must have passed, or its failure ends the run here.
    awaitWrite();
    cutIfPending(m_blockSteps[0]);
    // The full buffer goes to the writer, and the conversion goes on in the other one.
    std::swap(m_buffer, m_writeBuffer);
    std::swap(m_blockSteps, m_writeSteps);
    if (m_buffer.size() != m_writeBuffer.size())
        m_buffer = ChannelBuffer(m_writeBuffer.size());
    if (m_blockSteps.size() != m_writeSteps.size())
        m_blockSteps.resize(m_writeSteps.size());
    const std::size_t end = m_gatheredBlocks * BufferSize;
    m_position = 0;
    m_gatheredBlocks = 0;
    m_blockEnd = BufferSize;
    m_gathering->startWrite(
        *this, [this, end] { m_writeOutcome = writeBlocks(m_writeBuffer.data(), end); });
}

void FileChannel::awaitWrite()
{
    if (!m_gathering || !m_gathering->writesFor(*this))
        return;
    m_gathering->awaitWriter();
    if (m_writeOutcome.failed)
        failWriteOut(m_writeSteps[m_writeOutcome.at / BufferSize], m_writeOutcome.error);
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
    if (const WriteOutcome outcome = writeBlocks(m_buffer.data(), end); outcome.failed)
        failWriteOut(stepOf(outcome.at / BufferSize), outcome.error);
    if (kept > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + end, kept);
    m_position = kept;
    m_gatheredBlocks = 0;
    m_blockEnd = BufferSize;
}

FileChannel::WriteOutcome FileChannel::writeBlocks(const std::uint8_t* bytes, std::size_t end)
{
    // One host write for all the blocks. When the host takes fewer bytes than asked, the blocks
    // after the ones it took go one host write each, as their own write-outs would have gone:
    // a write that the host refuses or cuts short is then the write-out of a single block, and
    // it fails as that write-out would have failed. A host error is never dropped: when the
    // blocks of a refused write all pass one at a time, the refusal still ends the run, at the
    // step of its first block, and the file loses the blocks written since.
    std::size_t done = 0;
    bool singly = false;
    HostError refused = HostError::None;
    std::size_t refusedAt = 0;
    while (done < end) {
        const std::size_t block = done / BufferSize;
        const std::size_t blockEnd = std::min(end, (block + 1) * BufferSize);
        const std::size_t chunkEnd = singly ? blockEnd : end;
        const HostResult<std::size_t> result
            = hostWrite(std::span<const std::uint8_t>(bytes + done, chunkEnd - done));
        const std::size_t written = result.failed() ? 0 : result.value;
        if (!result.failed() && written == chunkEnd - done) {
            done = chunkEnd;
            continue;
        }
        if (chunkEnd > blockEnd && written == 0) {
            if (refused == HostError::None) {
                // A write of nothing is the host's "disk full".
                refused = result.failed() ? result.error : HostError::DiskFull;
                refusedAt = done;
            }
            singly = true;
            continue;
        }
        if (written > 0 && (done + written) % BufferSize == 0) {
            done += written;
            singly = true;
            continue;
        }
        // The write-out of one block failed, or the host took only a part of it.
        return {.failed = true, .at = done + written, .error = result.error};
    }
    if (refused != HostError::None) {
        // Where the file has no positions (a pipe, a device) the blocks are gone to the reader.
        hostCutBack(end - refusedAt);
        return {.failed = true, .at = refusedAt, .error = refused};
    }
    return {};
}

void FileChannel::failWriteOut(std::uint16_t step, HostError error)
{
    dropGatheredAt(step);
    failWrite(error);
}

void FileChannel::failWrite(HostError error)
{
    // The host says that the disk is full where DOS writes fewer bytes than asked.
    if (error != HostError::None && error != HostError::DiskFull)
        raiseIoError(error);
    // A short write: the channel is given up before the error is raised, so that the ending
    // neither writes to it again nor closes it a second time.
    m_hostOpen = false;
    hostClose();
    giveUp();
    raiseError(failsAsCharacterDevice() ? ErrDeviceIoError : ErrDiskFull);
}

void FileChannel::dropGatheredAt(std::uint16_t step)
{
    m_gathering->reportAt(step);
    m_gathering->noteWriteOutFailed();
    dropWaitingBytes();
}

HostError FileChannel::cutPendingFile()
{
    m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::TruncatePending);
    // Cutting an empty file changes nothing, while some file systems write a file that was cut
    // out in full at its close: only a file with content is cut.
    HostFiles::Status status;
    HostError error = m_files.status(m_fd, status);
    if (error == HostError::None && status.size > 0)
        error = hostTruncate();
    return error;
}

void FileChannel::cutIfPending(std::uint16_t step)
{
    if (!hasFlag(ChannelFlags::TruncatePending))
        return;
    if (const HostError error = cutPendingFile(); error != HostError::None) {
        // The bytes meant for the emptied file never land on the old content.
        dropGatheredAt(step);
        raiseIoError(error);
    }
}

void FileChannel::dropWaitingBytes()
{
    m_position = 0;
    m_gatheredBlocks = 0;
    m_blockEnd = m_gathers ? BufferSize : m_size;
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
        if (const HostError error = cutPendingFile(); error != HostError::None)
            raiseIoError(error);
    }
    if (waiting == 0)
        return;
    const HostResult<std::size_t> written
        = hostWrite(std::span<const std::uint8_t>(m_buffer.data(), waiting));
    std::size_t accepted = hasFlag(ChannelFlags::ConsoleOut) ? waiting - 1 : waiting;
    if (written.failed() || written.value < accepted)
        failWrite(written.failed() ? written.error : HostError::None);
}

bool FileChannel::deviceAtEnd()
{
    raiseError(ErrIllegalFunctionCall);
}

void FileChannel::close()
{
    if (isRemoved())
        return;
    if (m_hostOpen && mode() == ChannelMode::Output && !isDevice())
        flushBuffer();
    if (isRemoved())
        return;
    bool hostOpen = m_hostOpen;
    m_hostOpen = false;
    giveUp();
    if (!hostOpen)
        return;
    if (const HostError error = hostClose(); error != HostError::None)
        raiseIoError(error);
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

HostResult<std::size_t> FileChannel::hostRead(std::span<std::uint8_t> buffer)
{
    return m_files.read(m_fd, buffer);
}

HostResult<std::size_t> FileChannel::hostWrite(std::span<const std::uint8_t> bytes)
{
    return m_files.write(m_fd, bytes);
}

HostError FileChannel::hostTruncate()
{
    return m_files.truncateHere(m_fd);
}

HostError FileChannel::hostCutBack(std::size_t bytes)
{
    return m_files.cutBack(m_fd, bytes);
}

HostError FileChannel::hostClose()
{
    int fd = m_fd;
    m_fd = -1;
    return fd >= 0 ? m_files.close(fd) : HostError::None;
}

void FileChannel::giveUp()
{
    markRemoved();
    m_fastRead = false;
    m_fastWrite = false;
    m_position = 0;
    m_fillCount = 0;
    m_gatheredBlocks = 0;
}

void FileChannel::raiseIoError(HostError error)
{
    raiseError(errorForIo(error, failsAsCharacterDevice()));
}

} // namespace tidemark
