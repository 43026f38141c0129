#pragma once

#include "runtime/OutputTarget.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark {

class HostFiles;

enum class ChannelMode : std::uint8_t {
    Input = 1,
    Output = 2,
};

// The kind of a channel: 0 for one opened by a file name, negative for the device names.
enum class DeviceCode : std::int8_t {
    File = 0,
    Keyboard = -1,
    Screen = -2,
    Console = -3,
    Com1 = -4,
    Com2 = -5,
    Lpt1 = -6,
    Lpt2 = -7,
    Lpt3 = -8,
    Pipe = -9,
};

struct ChannelFlags {
    static constexpr std::uint8_t IsDevice = 0x80; // the host file is a character device
    static constexpr std::uint8_t TruncatePending = 0x40; // output not yet cut to zero length
    static constexpr std::uint8_t BinaryDevice = 0x20; // printer or serial port opened with BIN
    static constexpr std::uint8_t MoreData = 0x04; // input may follow
    static constexpr std::uint8_t ConsoleOut = 0x02;
    static constexpr std::uint8_t ConsoleIn = 0x01;
};

// An open file number: a host file (or a character device opened by a file name) with its
// buffer, or one of the named devices. The byte operations of a disk file are inline, since the
// field reader and the line writer move every byte of the conversion through them; every other
// kind of channel overrides the slow paths.
class FileChannel : public OutputTarget {
public:
    static constexpr int EndOfData = -1;
    static constexpr std::size_t OutputBufferSize = 512;
    // Reading is not observable block by block, so input takes larger host reads.
    static constexpr std::size_t InputBufferSize = 32768;

    FileChannel(HostFiles& files, int fd, ChannelMode mode, std::string path, std::uint8_t flags);
    ~FileChannel() override;

    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    ChannelMode mode() const { return m_mode; }
    DeviceCode deviceCode() const { return m_deviceCode; }
    bool hasFlag(std::uint8_t flag) const { return (m_flags & flag) != 0; }
    bool isDevice() const { return hasFlag(ChannelFlags::IsDevice); }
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
        if (m_fastWrite && m_position < m_bufferSize) {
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
    // targetPutString with block copies into the buffer of a disk file: the same bytes, the same
    // write-outs at the same points, the same column counter.
    void writeBytes(std::string_view bytes)
    {
        if (!m_fastWrite) {
            targetPutString(bytes);
            return;
        }
        while (!bytes.empty()) {
            if (m_position == m_bufferSize) {
                writeByte(static_cast<std::uint8_t>(bytes.front()));
                bytes.remove_prefix(1);
                continue;
            }
            std::size_t count = std::min(bytes.size(), m_bufferSize - m_position);
            std::memcpy(m_buffer.data() + m_position, bytes.data(), count);
            m_position += count;
            // The column restarts at the last CR and counts the bytes of 20h or more after it.
            std::string_view block = bytes.substr(0, count);
            bytes.remove_prefix(count);
            if (std::memchr(block.data(), '\r', block.size()) != nullptr) {
                std::size_t lastCr = block.rfind('\r');
                m_column = 0;
                block.remove_prefix(lastCr + 1);
            }
            // The counter wraps at 256, so a byte-wide sum is exact.
            std::uint8_t printable = 0;
            for (char c : block)
                printable = static_cast<std::uint8_t>(
                    printable + (static_cast<std::uint8_t>(c) >= 0x20 ? 1 : 0));
            m_column = static_cast<std::uint8_t>(m_column + printable);
        }
    }
    // Writes the waiting output bytes to the host.
    virtual void flushBuffer();
    // The end test of a channel opened under a device name.
    virtual std::int16_t deviceEndTest();
    // Flushes and closes the host file. The channel is finished afterwards, also when this raises.
    virtual void close();

    unsigned targetColumn() override { return m_column; }
    unsigned targetWidth() override { return m_width; }
    void targetPutString(std::string_view text) override;
    void targetLineEnd() override;
    bool isChannel() const override { return true; }

protected:
    // For the named devices: no host file, no buffer.
    FileChannel(
        HostFiles& files, ChannelMode mode, DeviceCode code, std::string path, unsigned width);

    virtual int readByteSlow();
    virtual void unreadByteSlow();
    virtual void writeByteSlow(std::uint8_t byte);

    [[noreturn]] void raiseIoError(long hostError);

    HostFiles& m_files;
    int m_fd = -1;
    ChannelMode m_mode = ChannelMode::Input;
    DeviceCode m_deviceCode = DeviceCode::File;
    unsigned m_width = 255;
    std::uint8_t m_flags = 0;
    std::size_t m_bufferSize = 0;
    std::size_t m_fillCount = 0;
    std::size_t m_position = 0;
    std::uint8_t m_column = 0;
    std::vector<std::uint8_t> m_buffer;
    std::string m_path;
    bool m_fastRead = false;
    bool m_fastWrite = false;
};

} // namespace tidemark
