#include "runtime/files/ChannelTable.h"

#include "platform/HostFiles.h"
#include "runtime/errors/RuntimeError.h"

#include <cerrno>

namespace tidemark {

namespace {

std::string upperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

} // namespace

ChannelTable::ChannelTable(HostFiles& files, Screen& screen, std::string startDirectory)
    : m_files(files)
    , m_screen(screen)
    , m_startDirectory(std::move(startDirectory))
{
}

void ChannelTable::openChannel(std::string_view name, ChannelMode mode, int, int number)
{
    if (name.empty())
        raiseError(ErrBadFileNameOrNumber);
    std::string dosName = upperCase(name);
    for (char c : dosName) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("\"+,:;<=>[]|/\\").find(c) != std::string_view::npos)
            raiseError(ErrBadFileName);
    }
    if (number <= 0 || number > 255)
        raiseError(ErrBadFileNameOrNumber);
    if (m_channels[static_cast<std::size_t>(number)])
        raiseError(ErrFileAlreadyOpen);
    std::string path = "C:\\" + dosName;
    std::string hostPath = m_startDirectory + "/" + dosName;
    if (mode == ChannelMode::Output) {
        for (auto& channel : m_channels) {
            if (channel && channel->path() == path && !channel->isDevice())
                raiseError(ErrFileAlreadyOpen);
        }
    }
    int fd = m_files.open(
        hostPath, mode == ChannelMode::Input ? HostFiles::Access::Read : HostFiles::Access::Write);
    if (fd == -ENOENT && mode == ChannelMode::Output) {
        fd = m_files.create(hostPath);
    }
    if (fd < 0)
        raiseError(fd == -ENOENT ? ErrFileNotFound : ErrPathFileAccess);
    HostFiles::Status status;
    m_files.status(fd, status);
    std::uint8_t flags = 0;
    if (status.isCharacterDevice)
        flags |= ChannelFlags::IsDevice;
    else if (mode == ChannelMode::Output)
        flags |= ChannelFlags::TruncatePending;
    m_channels[static_cast<std::size_t>(number)]
        = std::make_unique<FileChannel>(m_files, fd, mode, std::move(path), flags);
}

FileChannel* ChannelTable::findChannel(int number)
{
    if (number <= 0 || number > 255)
        return nullptr;
    return m_channels[static_cast<std::size_t>(number)].get();
}

void ChannelTable::closeChannel(int number)
{
    auto channel = std::move(m_channels[static_cast<std::size_t>(number)]);
    if (channel)
        channel->close();
}

void ChannelTable::closeAll()
{
    for (int number = 1; number <= 255; ++number)
        closeChannel(number);
}

} // namespace tidemark
