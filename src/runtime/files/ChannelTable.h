#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/files/Channel.h"
#include "runtime/files/WriteGathering.h"

namespace tidemark {

class HostFiles;
class HostNames;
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
        const std::string& startDirectory);
    ~ChannelTable();

    // Opens `name` under `number`, or raises; a failed open leaves no channel behind and cuts no
    // file. Only the default record length (-1) exists.
    void openChannel(std::string_view name, ChannelMode mode, int recordLength, int number);
    // The second way to name a file, for the command line: `hostPath` is a host path as typed
    // (relative to the current directory, or absolute), "-" standard input or output. No DOS name
    // rule, alias or device name applies; the channel is the one openChannel gives a host file.
    void openHostChannel(std::string_view hostPath, ChannelMode mode, int number);
    // The open channel of a file number, or nullptr.
    Channel* findChannel(int number)
    {
        if (number <= 0 || number > HighestNumber)
            return nullptr;
        Channel* channel = m_channels[static_cast<std::size_t>(number)].get();
        return channel && !channel->isRemoved() ? channel : nullptr;
    }
    // The open channel of a file number; raises 52 "Bad file name or number" when there is none.
    Channel& openedChannel(int number);
    // Flushes, closes and removes one channel; it is removed also when closing raises.
    void closeChannel(int number);
    // Closes every channel; the first failure is raised after its channel was removed, so that a
    // second call goes on with the others.
    void closeAll();
    // How output disk files hand their blocks to the host; the gathered blocks of every channel
    // go to the host with handOver().
    WriteGathering& gathering() { return m_gathering; }

private:
    // The place of channel `number`, emptied: 52 for a number out of range, 55 while a channel
    // stands open there.
    std::unique_ptr<Channel>& freeSlot(int number);
    // Standard output is a disk file: a full disk there is "Disk full".
    bool standardOutputIsOnDisk() const;
    std::unique_ptr<Channel> openDevice(DeviceCode code, std::string_view name, ChannelMode mode);
    std::unique_ptr<Channel> openFile(
        std::string path, std::string_view typedCase, ChannelMode mode);
    // NUL: written, the host's null device in 512-byte blocks like a file, so that a conversion
    // into it takes a file's path and its bytes pass the host files' watchers (the progress);
    // read, or where the host has no null device, a device of the run-time's own.
    std::unique_ptr<Channel> openNullDevice(ChannelMode mode, std::string path);
    // The channel on the open host file `fd`, which it then owns; `replaces`: an output that cuts
    // the file at its first write-out. `blockWrites`: an output on a character device, a pipe or
    // a FIFO is gathered like a file's (a character device still fails as a device does), not a
    // byte per host call or a block per host write.
    std::unique_ptr<Channel> channelOnHostFile(
        int fd, ChannelMode mode, std::string path, bool replaces, bool blockWrites = false);
    // Creates the output file `hostPath` and opens it as an existing one; its descriptor.
    int createOutput(const std::string& hostPath);
    // Whether the directory that a missing host path names stands: a file missing in it is 53,
    // a directory missing on the way 76, as for a DOS path.
    bool directoryOfPathExists(const std::string& hostPath);

    HostFiles& m_files;
    Screen& m_screen;
    StandardStreams& m_streams;
    Terminal* m_terminal = nullptr;
    // Held by pointer so that this header, which the conversion sees, needs no platform header.
    std::unique_ptr<HostNames> m_hostNames;
    // Before the channels, which leave it when they are destroyed.
    WriteGathering m_gathering;
    std::array<std::unique_ptr<Channel>, HighestNumber + 1> m_channels{};
};

} // namespace tidemark
