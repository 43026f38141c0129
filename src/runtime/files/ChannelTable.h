#pragma once

#include "runtime/files/FileChannel.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace tidemark {

class HostFiles;
class Screen;

// The open channels by file number, 1 to 255, and the opening of a file or device by its name.
class ChannelTable {
public:
    ChannelTable(HostFiles& files, Screen& screen, std::string startDirectory);

    // Opens `name` under `number`, or raises; a failed open leaves no channel behind.
    void openChannel(std::string_view name, ChannelMode mode, int recordLength, int number);
    // The open channel of a file number, or nullptr.
    FileChannel* findChannel(int number);
    // Flushes, closes and removes one channel; it is removed also when closing raises.
    void closeChannel(int number);
    // Closes every channel; the first failure is raised after its channel was removed, so that a
    // second call goes on with the others.
    void closeAll();

private:
    HostFiles& m_files;
    Screen& m_screen;
    std::string m_startDirectory;
    std::array<std::unique_ptr<FileChannel>, 256> m_channels{};
};

} // namespace tidemark
