#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/OutputTarget.h"
#include "runtime/files/DeviceCode.h"

namespace tidemark {

class HostFiles;
class WriteGathering;
// The host's results are declared only: the conversion, which includes this header, never
// sees the platform.
enum class HostError : std::uint8_t;
template <typename T> struct HostResult;

// The direction a channel was opened for.
enum class ChannelMode : std::uint8_t {
    Input = 1,
    Output = 2,
};

// The bits of a channel's state.
struct ChannelFlags {
    static constexpr std::uint8_t IsDevice = 0x80; // the host file is a character device
    static constexpr std::uint8_t TruncatePending = 0x40; // output not yet cut to zero length
    static constexpr std::uint8_t BinaryDevice = 0x20; // printer or serial port opened with BIN
    // The host file is a character device written in 512-byte blocks like a disk file (an
    // output operand of the command line), which fails as a device does.
    static constexpr std::uint8_t BlockWrittenDevice = 0x10;
    static constexpr std::uint8_t MoreData = 0x04; // input may follow
    static constexpr std::uint8_t ConsoleOut = 0x02; // the device is standard output
    static constexpr std::uint8_t ConsoleIn = 0x01; // the device is standard input
};

// An open file number: the base of every kind of channel, and itself the channel opened by a file
// name, a host file or a character device that the host puts behind the name, with its buffer.
// The byte operations are inline, since the field reader and the line writer move every byte of
// the conversion through them; the other kinds of channel (the named devices) override the slow
// paths and the operations they support, and raise "Illegal function call" for the rest.
//
// A channel is removed when it is closed, and also when a short write gives it up; a removed
// channel holds no host file and does nothing more, and the channel table forgets it.
//
// An output disk file writes out its bytes in blocks of 512, each when the byte after it
// arrives. Under a write gathering the written-out blocks wait in the channel and go to the host
// together (see WriteGathering); the current block is the last 512 bytes of the buffer's used
// part, and what stands in the file at every hand-over is what one host write per block would
// have left.
class Channel : public OutputTarget {
public:
    static constexpr int EndOfData = -1;
    // Disk files move to and from the host in blocks of this size.
    static constexpr std::size_t BufferSize = 512;
    // Nothing observable depends on the size of a host read, so a disk file is read in larger
    // blocks than it is written.
    static constexpr std::size_t InputBufferSize = 65536;

    // Joins the run-time's write gathering. Every channel hands the gathered blocks over before
    // a read of its own that may wait, which is any read but one of a regular file; an output
    // channel on a regular file gathers its own blocks there. Other outputs (a pipe, a FIFO)
    // keep one host write per block, so that a reader at the other end gets each block when
    // it is written out. A channel joins once; a second call does nothing.
    void joinGathering(WriteGathering& gathering, bool regularFile);

    // The host file `fd` (already open, of identity `device`/`inode`) under the DOS path `path`.
    Channel(HostFiles& files, int fd, ChannelMode mode, std::string path, std::uint8_t flags,
        std::uint64_t device, std::uint64_t inode);
    ~Channel() override;

    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ChannelMode mode() const { return m_mode; }
    DeviceCode deviceCode() const { return m_deviceCode; }
    bool hasFlag(std::uint8_t flag) const { return (m_flags & flag) != 0; }
    bool isDevice() const { return hasFlag(ChannelFlags::IsDevice); }
    bool isRemoved() const { return m_removed; }
    // A disk file, as opposed to a character device or a named device.
    bool holdsDiskFile() const { return m_deviceCode == DeviceCode::File && !isDevice(); }
    bool isHostFile(std::uint64_t device, std::uint64_t inode) const
    {
        return holdsDiskFile() && m_hostDevice == device && m_hostInode == inode;
    }
    const std::string& path() const { return m_path; }
    std::uint8_t column() const { return m_column; }

    // The next byte, or EndOfData at the end of the data (for a disk file its physical end or its
    // first 1Ah byte; nothing after that is ever read).
    int readByte()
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
    // Steps back over the byte just read.
    void unreadByte()
    {
        if (m_deviceCode == DeviceCode::File)
            --m_position;
        else
            unreadByteSlow();
    }
    void writeByte(std::uint8_t byte)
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
    // The bytes that the next readByte calls take from the read buffer without a host read, as
    // one view; empty when readByte takes its slow path. A 1Ah among them may still be the end
    // of the data, so the caller leaves it to readByte. consumeInput takes the first `count`.
    std::span<const std::uint8_t> bufferedInput() const
    {
        if (!m_fastRead || m_position >= m_fillCount)
            return {};
        return {m_buffer.data() + m_position, m_fillCount - m_position};
    }
    void consumeInput(std::size_t count) { m_position += count; }
    // Whether a print statement may hand its whole line to writeLine: a disk file of width 255,
    // which never gets an extra line end and is not flushed at the end of a statement.
    bool takesWholeLines() const { return m_fastWrite && m_width == 255; }
    // The bytes of a line and CR LF into the buffer of a disk file, in block copies: the same
    // bytes and the same write-outs at the same points as writeByte for each. The column is 0
    // after the line end.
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
    // The free part of the block in progress of a channel that takes whole lines: bytes put
    // there and counted by commitLines go out as writeLine's would. Empty for any other channel.
    std::span<std::uint8_t> lineRoom()
    {
        if (!takesWholeLines())
            return {};
        return {m_buffer.data() + m_position, m_blockEnd - m_position};
    }
    // Counts `count` bytes put into lineRoom, whole lines each ending with CR LF.
    void commitLines(std::size_t count)
    {
        m_position += count;
        m_column = 0;
    }
    // Writes the waiting output bytes to the host, the block in progress included. A short write
    // gives the channel up: its host file is closed, it is removed, and "Disk full" (on a
    // character device "Device I/O error") is raised.
    virtual void flushBuffer();
    // Hands the gathered blocks that were written out to the host, not the block in progress;
    // a failure is raised at the step of the block that failed, and everything after that block
    // is given up, as a write-out of that block alone would have left it.
    void handOverBlocks();
    // The end test of a channel opened under a device name: whether it has no more data.
    virtual bool deviceAtEnd();
    // Flushes and closes the host file. The channel is removed afterwards, also when this raises.
    virtual void close();

    unsigned targetColumn() override { return m_column; }
    unsigned targetWidth() override { return m_width; }
    void targetPutString(std::string_view text) override;
    void targetLineEnd() override;
    bool isChannel() const override { return true; }

protected:
    // A named device: no host file and no buffer.
    Channel(HostFiles& files, ChannelMode mode, DeviceCode code, std::string path, unsigned width,
        std::uint8_t flags = 0);

    virtual int readByteSlow();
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
    virtual void unreadByteSlow();
    virtual void writeByteSlow(std::uint8_t byte);
    // The full block in progress is written out: gathered, or handed to the host at once.
    void writeOutBlock();
    // Before a host read that may wait: every block written out so far goes to the host.
    void beforeWaitingRead();

    // The host transfers of a channel opened by a file name; a character device that is not a
    // host file (the null device, the standard streams) puts its own behind them.
    virtual HostResult<std::size_t> hostRead(std::span<std::uint8_t> buffer);
    virtual HostResult<std::size_t> hostWrite(std::span<const std::uint8_t> bytes);
    virtual HostError hostTruncate();
    virtual HostError hostClose();

    // Whether the host's failures are those of a character device (a full one gives "Device I/O
    // error", not "Disk full"): the channel's own kind, unless the bytes go elsewhere.
    virtual bool failsAsCharacterDevice() const
    {
        return isDevice() || hasFlag(ChannelFlags::BlockWrittenDevice);
    }
    // Gives the channel up without any more host transfers.
    void markRemoved();
    // The channel's own write-out of one block, for a channel that does not gather.
    void flushUngathered();
    // Writes the first `end` bytes of the buffer: `blocks` whole written-out blocks and then the
    // block in progress, if `end` reaches into it.
    void writeGathered(std::size_t blocks, std::size_t end);
    // Forgets every byte waiting in the buffer.
    void dropWaitingBytes();
    // Cuts a file with content to zero length before its first write-out.
    void cutIfPending(std::uint16_t step);
    // Clears the pending cut and cuts the file if it has content; gives the host's error.
    HostError cutPendingFile();
    [[noreturn]] void raiseIoError(HostError error);

    HostFiles& m_files;
    int m_fd = -1;
    ChannelMode m_mode = ChannelMode::Input;
    DeviceCode m_deviceCode = DeviceCode::File;
    unsigned m_width = 255;
    std::uint8_t m_flags = 0;
    std::size_t m_fillCount = 0;
    std::size_t m_position = 0;
    std::uint8_t m_column = 0;
    std::vector<std::uint8_t> m_buffer;
    std::string m_path;
    std::uint64_t m_hostDevice = 0;
    std::uint64_t m_hostInode = 0;
    bool m_hostOpen = false;
    bool m_removed = false;
    bool m_fastRead = false;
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
};

} // namespace tidemark
