#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/files/FileChannel.h"
#include "runtime/files/HostNames.h"
#include "runtime/files/WriteGathering.h"

namespace tidemark {

class HostFiles;
class Screen;
class StandardStreams;
class Terminal;

// The open channels by file number, 1 to 255, and the opening of a file or device by its name:
// the run-time's own devices (a four-letter name and a colon), the DOS devices written without a
// colon, and files under the start directory, which is drive C:.
class ChannelTable {
public:
    static constexpr int HighestNumber = 255;

    // The bytes of KYBD: and CON come from `terminal` when standard input is not redirected and
    // there is a terminal, else from standard input.
    ChannelTable(HostFiles& files, Screen& screen, StandardStreams& streams, Terminal* terminal,
        std::string startDirectory);

    // Opens `name` under `number`, or raises; a failed open leaves no channel behind and cuts no
    // file. Only the default record length (-1) exists.
    void openChannel(std::string_view name, ChannelMode mode, int recordLength, int number);
    // The open channel of a file number, or nullptr.
    FileChannel* findChannel(int number)
    {
        if (number <= 0 || number > HighestNumber)
            return nullptr;
        FileChannel* channel = m_channels[static_cast<std::size_t>(number)].get();
        return channel && !channel->isRemoved() ? channel : nullptr;
    }
    // Flushes, closes and removes one channel; it is removed also when closing raises.
    void closeChannel(int number);
    // Closes every channel; the first failure is raised after its channel was removed, so that a
    // second call goes on with the others.
    void closeAll();
    // How output disk files hand their blocks to the host; the gathered blocks of every channel
    // go to the host with handOver().
    WriteGathering& gathering() { return m_gathering; }

private:
    std::unique_ptr<FileChannel> openDevice(
        DeviceCode code, std::string_view name, ChannelMode mode);
    std::unique_ptr<FileChannel> openFile(std::string path, ChannelMode mode);
    // Refuses (55) an output over a disk file that another channel holds open.
    void refuseOpenFile(const std::string& path, const HostFiles::Status* status) const;

    HostFiles& m_files;
    Screen& m_screen;
    StandardStreams& m_streams;
    Terminal* m_terminal = nullptr;
    HostNames m_hostNames;
    // Before the channels, which leave it when they are destroyed.
    WriteGathering m_gathering;
    std::array<std::unique_ptr<FileChannel>, HighestNumber + 1> m_channels{};
};

} // namespace tidemark
