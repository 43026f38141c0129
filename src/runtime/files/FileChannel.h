#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/Channel.h"

namespace tidemark {

class HostFiles;
// The host's results are declared only: the conversion, which includes this header, never
// sees the platform.
enum class HostError : std::uint8_t;
template <typename T> struct HostResult;

// The bytes of a channel's buffer, not set when it is made: a read fills what is read before it
// is looked at, and an output's bytes are stored before they are written out. Its pages are
// touched only as far as the channel uses it, so a short run does not clear a megabyte first.
class ChannelBuffer {
public:
    ChannelBuffer() = default;
    explicit ChannelBuffer(std::size_t size)
        : m_bytes(std::make_unique_for_overwrite<std::uint8_t[]>(size))
        , m_size(size)
    {
    }

    std::uint8_t* data() { return m_bytes.get(); }
    const std::uint8_t* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    std::uint8_t& operator[](std::size_t index) { return m_bytes[index]; }
    std::uint8_t operator[](std::size_t index) const { return m_bytes[index]; }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_size = 0;
};

// The channel opened by a file name: a disk file, or a character device that the host puts
// behind the name, with its buffer. Input is read in large host reads; output goes out in blocks
// of 512, each when the byte after it arrives. Under a write gathering the written-out blocks
// wait in the channel and go to the host together (see WriteGathering); the current block is the
// last 512 bytes of the buffer's used part, and what stands in the file at every hand-over is
// what one host write per block would have left. The byte operations and the window view are
// inline, since the field reader and the line writer move every byte of the conversion through
// them.
//
// A device without a host file of its own (NUL, CON) is a file channel on other host transfers:
// it overrides the protected host calls.
class FileChannel : public Channel {
public:
    // Disk files move to and from the host in blocks of this size.
    static constexpr std::size_t BufferSize = 512;
    // Nothing observable depends on the size of a host read, so a disk file is read in larger
    // blocks than it is written.
    static constexpr std::size_t InputBufferSize = 65536;
    // Bytes of memory after the end of the buffer, and so after the end of every read window and
    // record room: a block copy may read past a value at the window's end, or write past a
    // record at the room's end, by up to this many. They are never read from the host, written
    // to it, or counted.
    static constexpr std::size_t Slack = 64;

    // The host file `fd` (already open, of identity `device`/`inode`) under the DOS path `path`.
    FileChannel(HostFiles& files, int fd, ChannelMode mode, std::string path, std::uint8_t flags,
        std::uint64_t device, std::uint64_t inode);
    ~FileChannel() override;

    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    DeviceCode deviceCode() const final { return DeviceCode::File; }
    const std::string& path() const final { return m_path; }
    std::uint8_t flags() const final { return m_flags; }
    bool holdsDiskFile() const { return !isDevice() && !hasFlag(ChannelFlags::BlockWrittenDevice); }
    bool isHostFile(std::uint64_t device, std::uint64_t inode) const final
    {
        return holdsDiskFile() && m_hostDevice == device && m_hostInode == inode;
    }

    // Every channel hands the gathered blocks over before a read of its own that may wait, which
    // is any read but one of a regular file; an output channel on a regular file, or on a stream
    // that gathers, gathers its own blocks there. Other outputs (a pipe, a FIFO) keep one host
    // write per block, so that a reader at the other end gets each block when it is written out.
    void joinGathering(WriteGathering& gathering, HostFileKind kind) final;

    // For a disk file the end of the data is its physical end or its first 1Ah byte; nothing
    // after that is ever read.
    int readByte() final
    {
        if (m_fastRead && m_position < m_fillCount) {
            std::uint8_t byte = m_buffer[m_position];
            if (byte != 0x1A) {
                ++m_position;
                return byte;
            }
        }
        return readByteSlow();
    }
    void unreadByte() final { --m_position; }
    void writeByte(std::uint8_t byte) final
    {
        if (m_fastWrite && m_position < m_blockEnd) {
            m_buffer[m_position++] = byte;
            if (byte == 0x0D)
                m_column = 0;
            else if (byte >= 0x20)
                ++m_column;
            return;
        }
        writeByteSlow(byte);
    }
    bool deviceAtEnd() final;
    // Writes the waiting output bytes to the host, the block in progress included. A short write
    // gives the channel up: its host file is closed, it is removed, and "Disk full" (on a
    // character device "Device I/O error") is raised.
    void flushBuffer() final;
    void close() final;
    // Hands the gathered blocks that were written out to the host, not the block in progress;
    // a failure is raised at the step of the block that failed, and everything after that block
    // is given up, as a write-out of that block alone would have left it.
    void handOverBlocks();

    // From now on a 1Ah byte is data like any other: the end of the data is the physical end.
    void readEveryByte() { m_everyByte = true; }
    std::span<const std::uint8_t> readWindow() const
    {
        if (!m_fastRead || m_position >= m_fillCount)
            return {};
        return {m_buffer.data() + m_position, m_fillCount - m_position};
    }
    void consume(std::size_t count) { m_position += count; }
    bool takesWholeLines() const { return m_fastWrite && m_width == 255; }
    // In block copies: the same bytes and the same write-outs at the same points as writeByte
    // for each. The column is 0 after the line end.
    void writeLine(std::string_view text)
    {
        constexpr char LineEnd[] = {'\r', '\n'};
        appendToBuffer(text);
        if (m_blockEnd - m_position >= 2) {
            m_buffer[m_position++] = '\r';
            m_buffer[m_position++] = '\n';
        } else {
            appendToBuffer(std::string_view(LineEnd, 2));
        }
        m_column = 0;
    }
    void writeBytes(std::string_view bytes) { appendToBuffer(bytes); }
    std::span<std::uint8_t> lineRoom(std::size_t atLeast = 0)
    {
        if (!takesWholeLines() || m_blockEnd - m_position < atLeast)
            return {};
        return {m_buffer.data() + m_position, m_blockEnd - m_position};
    }
    void commit(std::size_t count)
    {
        m_position += count;
        m_column = 0;
    }
    // Room for whole records from the block in progress up to the end of the buffer of a channel
    // that gathers its blocks (empty for any other), and Slack writable bytes after it.
    std::span<std::uint8_t> recordRoom()
    {
        if (!takesWholeLines() || !m_gathers)
            return {};
        return {m_buffer.data() + m_position, m_size - m_position};
    }
    // Counts `count` bytes put into recordRoom, as writeLine would have written them: each block
    // that they fill and reach past is written out when the byte after it arrives, at the step
    // that stepAt(k) gives for the k-th of them. The room ends with the buffer, so none of these
    // write-outs is a hand-over to the host.
    template <class StepAt> void commitAcross(std::size_t count, StepAt stepAt)
    {
        const std::size_t end = m_position + count;
        while (m_blockEnd < end) {
            m_blockSteps[m_gatheredBlocks++] = stepAt(m_blockEnd - m_position);
            m_blockEnd += BufferSize;
        }
        m_position = end;
        m_column = 0;
    }

    unsigned targetColumn() final { return m_column; }
    unsigned targetWidth() final { return m_width; }
    void targetPutString(std::string_view text) final;
    void targetLineEnd() final;

protected:
    // The host transfers of a channel opened by a file name; a character device that is not a
    // host file (the null device, the standard streams) puts its own behind them.
    virtual HostResult<std::size_t> hostRead(std::span<std::uint8_t> buffer);
    virtual HostResult<std::size_t> hostWrite(std::span<const std::uint8_t> bytes);
    virtual HostError hostTruncate();
    virtual HostError hostCutBack(std::size_t bytes);
    virtual HostError hostClose();
    // Whether the host's failures are those of a character device (a full one gives "Device I/O
    // error", not "Disk full"): the channel's own kind, unless the bytes go elsewhere.
    virtual bool failsAsCharacterDevice() const
    {
        return isDevice() || hasFlag(ChannelFlags::BlockWrittenDevice);
    }

private:
    // The buffer holds `size` bytes of data and Slack more, none of them set.
    void resizeBuffer(std::size_t size);
    int readByteSlow();
    // After a host read that failed: the blocks before the first bad one, read one a host read;
    // their size, never 0. Raises the error when there are none, or when none is bad.
    std::size_t readBlockByBlock(HostError failure);
    void writeByteSlow(std::uint8_t byte);
    void appendToBuffer(std::string_view bytes)
    {
        while (!bytes.empty()) {
            // A full block goes out when the next byte arrives, never earlier.
            if (m_position == m_blockEnd)
                writeOutBlock();
            std::size_t count = std::min(bytes.size(), m_blockEnd - m_position);
            std::memcpy(m_buffer.data() + m_position, bytes.data(), count);
            m_position += count;
            bytes.remove_prefix(count);
        }
    }
    // The full block in progress is written out: gathered, or handed to the host at once.
    void writeOutBlock();
    // Before a host read that may wait: every block written out so far goes to the host.
    void beforeWaitingRead();
    // Gives the channel up without any more host transfers.
    void giveUp();
    // The channel's own write-out of one block, for a channel that does not gather.
    void flushUngathered();
    // Writes the first `end` bytes of the buffer: `blocks` whole written-out blocks and then the
    // block in progress, if `end` reaches into it.
    void writeGathered(std::size_t blocks, std::size_t end);
    // What the host made of the write-out of some blocks.
    struct WriteOutcome {
        bool failed = false;
        std::size_t at = 0; // the offset of the failed block's first byte, or of the byte missing
        HostError error{}; // None: the host took fewer bytes than asked
    };
    // The host writes of the first `end` bytes of `bytes`, and nothing else, so that the writer
    // thread may make them.
    WriteOutcome writeBlocks(const std::uint8_t* bytes, std::size_t end);
    // Hands the full buffer of written-out blocks to the writer thread.
    void startWrite();
    // Waits for the writer thread's write of this channel's blocks; raises its failure as the
    // write-out of the block that failed would have raised it.
    void awaitWrite();
    // A write-out failed with `error` (None: the host took fewer bytes than asked): reported at
    // `step`; a full disk or a short write gives the channel up.
    [[noreturn]] void failWriteOut(std::uint16_t step, HostError error);
    // A host write failed with `error`, or took fewer bytes than asked (None, DiskFull): any
    // other error is raised as it is; a short write gives the channel up and raises "Disk full"
    // ("Device I/O error" on a character device).
    [[noreturn]] void failWrite(HostError error);
    // A write-out at `step` failed: the gathering reports it there, and the bytes waiting in the
    // buffer are given up.
    void dropGatheredAt(std::uint16_t step);
    // Forgets every byte waiting in the buffer.
    void dropWaitingBytes();
    // Cuts a file with content to zero length before its first write-out.
    void cutIfPending(std::uint16_t step);
    // Clears the pending cut and cuts the file if it has content; gives the host's error.
    HostError cutPendingFile();
    [[noreturn]] void raiseIoError(HostError error);

    HostFiles& m_files;
    int m_fd = -1;
    unsigned m_width = 255;
    std::uint8_t m_flags = 0;
    std::size_t m_fillCount = 0;
    std::size_t m_position = 0;
    std::uint8_t m_column = 0;
    // The buffer's bytes of data, and the buffer, which has Slack bytes more.
    std::size_t m_size = 0;
    ChannelBuffer m_buffer;
    // Input: the error of a bad block met by a read one block at a time, which the read of that
    // block raises.
    HostError m_badBlock{};
    std::string m_path;
    std::uint64_t m_hostDevice = 0;
    std::uint64_t m_hostInode = 0;
    bool m_hostOpen = false;
    bool m_fastRead = false;
    // A 1Ah byte is data, not the end of a disk file's data.
    bool m_everyByte = false;
    bool m_fastWrite = false;
    // Output: the end of the block in progress in the buffer.
    std::size_t m_blockEnd = 0;
    WriteGathering* m_gathering = nullptr;
    bool m_gathers = false;
    bool m_readsMayWait = true;
    // Written-out blocks at the start of the buffer that wait for a hand-over, and the step at
    // which each was written out.
    std::size_t m_gatheredBlocks = 0;
    std::vector<std::uint16_t> m_blockSteps;
    // With a writer thread: the blocks it writes, their steps and what became of them. Whether it
    // still writes them the gathering knows.
    bool m_threaded = false;
    ChannelBuffer m_writeBuffer;
    std::vector<std::uint16_t> m_writeSteps;
    WriteOutcome m_writeOutcome;
};

inline bool Channel::holdsDiskFile() const
{
    return m_file && m_file->holdsDiskFile();
}

inline std::span<const std::uint8_t> Channel::readWindow() const
{
    return m_file ? m_file->readWindow() : std::span<const std::uint8_t>();
}

inline void Channel::readEveryByte()
{
    if (m_file)
        m_file->readEveryByte();
}

inline void Channel::consume(std::size_t count)
{
    if (m_file)
        m_file->consume(count);
}

inline bool Channel::takesWholeLines() const
{
    return m_file && m_file->takesWholeLines();
}

inline void Channel::writeLine(std::string_view text)
{
    if (m_file) {
        m_file->writeLine(text);
        return;
    }
    targetPutString(text);
    targetLineEnd();
}

inline void Channel::writeBytes(std::string_view bytes)
{
    if (m_file) {
        m_file->writeBytes(bytes);
        return;
    }
    targetPutString(bytes);
}

inline std::span<std::uint8_t> Channel::lineRoom(std::size_t atLeast)
{
    return m_file ? m_file->lineRoom(atLeast) : std::span<std::uint8_t>();
}

inline std::span<std::uint8_t> Channel::recordRoom()
{
    return m_file ? m_file->recordRoom() : std::span<std::uint8_t>();
}

template <class StepAt> void Channel::commitAcross(std::size_t count, StepAt stepAt)
{
    if (m_file)
        m_file->commitAcross(count, stepAt);
}

inline void Channel::commit(std::size_t count)
{
    if (m_file)
        m_file->commit(count);
}

} // namespace tidemark
