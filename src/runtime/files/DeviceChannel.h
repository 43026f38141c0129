#pragma once

#include "runtime/files/Channel.h"

namespace tidemark {

// The common state of the run-time's own devices (keyboard, screen, console, serial ports): no
// host file behind a name and no buffer, only a mode, a column and a width. Each device overrides
// the operations it supports; the rest raise "Illegal function call".
class DeviceChannel : public Channel {
public:
    DeviceCode deviceCode() const override { return m_deviceCode; }
    const std::string& path() const override { return m_path; }
    std::uint8_t flags() const override { return m_flags; }
    void joinGathering(WriteGathering& gathering, HostFileKind kind) override;

    int readByte() override;
    void unreadByte() override;
    void writeByte(std::uint8_t byte) override;
    bool deviceAtEnd() override;
    void flushBuffer() override { }
    void close() override { markRemoved(); }

    unsigned targetColumn() override { return m_column; }
    unsigned targetWidth() override { return m_width; }
    void targetPutString(std::string_view text) override;
    void targetLineEnd() override;

protected:
    DeviceChannel(ChannelMode mode, DeviceCode code, std::string path, unsigned width,
        std::uint8_t flags = 0);

    // Before a read that may wait: every block written out so far goes to the host.
    void beforeWaitingRead();
    // The data has ended: nothing more is read.
    void markDataEnded() { m_flags = static_cast<std::uint8_t>(m_flags & ~ChannelFlags::MoreData); }
    // Counts one byte written into the column, as a printer counts it.
    void countColumn(std::uint8_t byte);

private:
    DeviceCode m_deviceCode = DeviceCode::File;
    std::string m_path;
    unsigned m_width = 255;
    std::uint8_t m_flags = 0;
    std::uint8_t m_column = 0;
    WriteGathering* m_gathering = nullptr;
};

} // namespace tidemark
