#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/OutputTarget.h"
#include "runtime/files/DeviceCode.h"

namespace tidemark {

class FileChannel;
class WriteGathering;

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

// What stands behind a channel, as the write gathering sees it.
enum class HostFileKind : std::uint8_t {
    RegularFile, // its reads never wait; its output is gathered
    Stream, // a pipe, a FIFO, a device: its reads may wait; its output goes a block a host write
    // The same, but its output is gathered like a file's (the command line's operands), and
    // handed over before any read that may wait.
    GatheredStream,
};

// An open file number as the reader, the line writer and the termination see it: a disk file or
// a host device behind a file name (FileChannel), or one of the run-time's own devices. Every
// operation a kind of channel does not support raises "Illegal function call" (or "Bad file
// mode" where the kind knows the other direction).
//
// The fast paths of the reader and the writer work on the channel's buffer through one window
// view: readWindow() shows the bytes that the next readByte calls would return without a host
// read, consume(n) takes the first n of them; lineRoom(n) gives room in the block in progress for
// whole lines, commit(n) counts the bytes put there. A channel without a buffer shows empty
// windows, and the caller takes the byte-by-byte path.
//
// A channel is removed when it is closed, and also when a short write gives it up; a removed
// channel does nothing more, and the channel table forgets it.
class Channel : public OutputTarget {
public:
    static constexpr int EndOfData = -1;

    ~Channel() override = default;

    ChannelMode mode() const { return m_mode; }
    virtual DeviceCode deviceCode() const = 0;
    // The DOS path built from the name, or the name as typed for a device name.
    virtual const std::string& path() const = 0;
    virtual std::uint8_t flags() const = 0;
    bool hasFlag(std::uint8_t flag) const { return (flags() & flag) != 0; }
    bool isDevice() const { return hasFlag(ChannelFlags::IsDevice); }
    bool isRemoved() const { return m_removed; }
    // A disk file, as opposed to a character device or a named device.
    bool holdsDiskFile() const;
    // Whether this channel holds the disk file of that identity.
    virtual bool isHostFile(std::uint64_t, std::uint64_t) const { return false; }

    // Joins the run-time's write gathering: the gathered blocks are handed over before a read of
    // this channel that may wait. A channel joins once; a second call does nothing.
    virtual void joinGathering(WriteGathering& gathering, HostFileKind kind) = 0;

    // The next byte, or EndOfData at the end of the data.
    virtual int readByte() = 0;
    // Steps back over the byte just read.
    virtual void unreadByte() = 0;
    virtual void writeByte(std::uint8_t byte) = 0;
    // The end test of a channel opened under a device name: whether it has no more data.
    virtual bool deviceAtEnd() = 0;
    // Writes the waiting output bytes to the host.
    virtual void flushBuffer() = 0;
    // Flushes and closes. The channel is removed afterwards, also when this raises.
    virtual void close() = 0;

    // The window view, the same for every kind of channel: a file channel's buffer, empty for
    // any other. It is not virtual, since the fast paths ask it for every record.
    //
    // The read window: bytes that readByte would return next without a host read; empty when
    // readByte takes its slow path. A 1Ah among them may still be the end of the data, so the
    // caller leaves it to readByte. consume takes the first `count` of them.
    std::span<const std::uint8_t> readWindow() const;
    // An input whose every byte is data (a CSV file, a fixed-width file): a 1Ah byte does not end
    // a disk file's data. Nothing for a channel without a buffer, whose devices know no end mark.
    void readEveryByte();
    void consume(std::size_t count);
    // Whether a print statement may hand its whole line to writeLine: a disk file of width 255,
    // which never gets an extra line end and is not flushed at the end of a statement.
    bool takesWholeLines() const;
    // The bytes of a line and CR LF, as writeByte for each would put them.
    void writeLine(std::string_view text);
    // Bytes with the same write-outs at the same points as writeByte for each, for a channel that
    // takes whole lines (its column, which nothing reads there, is left alone).
    void writeBytes(std::string_view bytes);
    // The free part of the block in progress of a channel that takes whole lines, when it holds
    // at least `atLeast` bytes; empty otherwise and for any other channel. Bytes put there and
    // counted by commit go out as writeLine's would.
    std::span<std::uint8_t> lineRoom(std::size_t atLeast = 0);
    // Counts `count` bytes put into lineRoom, whole lines each ending with CR LF.
    void commit(std::size_t count);
    // Room for whole records across the blocks of a channel that gathers them, and its count
    // (see FileChannel).
    std::span<std::uint8_t> recordRoom();
    template <class StepAt> void commitAcross(std::size_t count, StepAt stepAt);

    // The file channel behind this channel, or nullptr for any other: a fast path that holds it
    // reaches the window view without a test at every call.
    FileChannel* file() const { return m_file; }

    bool isChannel() const override { return true; }

protected:
    // `file`: the channel itself when it is a file channel, whose buffer the window view shows.
    explicit Channel(ChannelMode mode, FileChannel* file = nullptr)
        : m_mode(mode)
        , m_file(file)
    {
    }
    // From now on the channel does nothing more.
    void markRemoved() { m_removed = true; }

private:
    ChannelMode m_mode = ChannelMode::Input;
    bool m_removed = false;
    FileChannel* m_file = nullptr;
};

} // namespace tidemark

// The window view's inline definitions need the file channel's whole class.
#include "runtime/files/FileChannel.h"
