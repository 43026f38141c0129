#include "runtime/files/ChannelTable.h"

#include <cerrno>

#include "platform/HostFiles.h"
#include "runtime/console/Screen.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/ConsoleChannel.h"
#include "runtime/files/DosPath.h"
#include "runtime/files/HostErrors.h"
#include "runtime/files/KeyboardChannel.h"
#include "runtime/files/NullDeviceChannel.h"
#include "runtime/files/ScreenChannel.h"
#include "runtime/files/SerialChannel.h"
#include "runtime/files/StandardDeviceChannel.h"

namespace tidemark {

namespace {

// A host descriptor that is closed unless it was handed on to a channel.
class HostDescriptor {
public:
    HostDescriptor(HostFiles& files, int fd)
        : m_files(files)
        , m_fd(fd)
    {
    }
    ~HostDescriptor()
    {
        if (m_fd >= 0)
            m_files.close(m_fd);
    }
    HostDescriptor(const HostDescriptor&) = delete;
    HostDescriptor& operator=(const HostDescriptor&) = delete;

    int fd() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    HostFiles& m_files;
    int m_fd = -1;
};

// A printer takes blanks only after its colon, or BIN and blanks, in either case.
bool isPrinterOptionText(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return true;
    return isBinOption(text);
}

bool isSameFile(const HostFiles::Status& a, const HostFiles::Status& b)
{
    return a.device == b.device && a.inode == b.inode;
}

} // namespace

ChannelTable::ChannelTable(HostFiles& files, Screen& screen, StandardStreams& streams,
    Terminal* terminal, std::string startDirectory)
    : m_files(files)
    , m_screen(screen)
    , m_streams(streams)
    , m_terminal(terminal)
    , m_hostNames(files, std::move(startDirectory))
{
}

void ChannelTable::openChannel(std::string_view name, ChannelMode mode, int, int number)
{
    if (name.empty())
        raiseError(ErrBadFileNameOrNumber);
    DeviceCode code = deviceCodeOfName(name);
    std::string path;
    if (code == DeviceCode::File) {
        DosPath built = buildPath(name);
        if (built.lastComponentIsWildcard)
            raiseError(ErrBadFileName);
        path = std::move(built.path);
    }
    if (number <= 0 || number > HighestNumber)
        raiseError(ErrBadFileNameOrNumber);
    auto& slot = m_channels[static_cast<std::size_t>(number)];
    if (slot && !slot->isRemoved())
        raiseError(ErrFileAlreadyOpen);
    slot.reset();
    std::unique_ptr<FileChannel> channel
        = code == DeviceCode::File ? openFile(std::move(path), mode) : openDevice(code, name, mode);
    // A device; a channel on a host file joined already.
    channel->joinGathering(m_gathering, false);
    slot = std::move(channel);
}

void ChannelTable::closeChannel(int number)
{
    if (number <= 0 || number > HighestNumber)
        return;
    auto channel = std::move(m_channels[static_cast<std::size_t>(number)]);
    if (channel && !channel->isRemoved())
        channel->close();
}

void ChannelTable::closeAll()
{
    for (int number = 1; number <= HighestNumber; ++number)
        closeChannel(number);
}

std::unique_ptr<FileChannel> ChannelTable::openDevice(
    DeviceCode code, std::string_view name, ChannelMode mode)
{
    std::string path(name);
    std::string_view options = name.substr(5);
    bool input = mode == ChannelMode::Input;
    switch (code) {
    case DeviceCode::Keyboard:
        if (!input)
            raiseError(ErrBadFileMode);
        return std::make_unique<KeyboardChannel>(
            m_files, std::move(path), KeyboardBytes(m_streams, m_terminal));
    case DeviceCode::Screen:
        if (input)
            raiseError(ErrBadFileMode);
        return std::make_unique<ScreenChannel>(m_files, std::move(path), m_screen);
    case DeviceCode::Console:
        if (input)
            raiseError(ErrBadFileMode);
        return std::make_unique<ConsoleChannel>(m_files, std::move(path), m_screen);
    case DeviceCode::Com1:
    case DeviceCode::Com2: {
        auto settings = SerialOptions::parse(options);
        if (!settings)
            raiseError(ErrBadFileName);
        const char* port = code == DeviceCode::Com1 ? "/dev/ttyS0" : "/dev/ttyS1";
        HostDescriptor descriptor(m_files,
            m_files.open(port, input ? HostFiles::Access::Read : HostFiles::Access::Write));
        HostFiles::Status status;
        if (descriptor.fd() < 0 || m_files.status(descriptor.fd(), status) < 0
            || !status.isCharacterDevice)
            raiseError(ErrDeviceUnavailable);
        auto channel = std::make_unique<SerialChannel>(
            m_files, descriptor.fd(), mode, code, std::move(path), *settings);
        descriptor.release();
        return channel;
    }
    case DeviceCode::Lpt1:
    case DeviceCode::Lpt2:
    case DeviceCode::Lpt3:
        if (input)
            raiseError(ErrBadFileMode);
        if (!isPrinterOptionText(options))
            raiseError(ErrBadFileName);
        // No printer stands behind the name on this host.
        raiseError(ErrDeviceUnavailable);
    case DeviceCode::Pipe:
    case DeviceCode::File:
        break;
    }
    raiseError(ErrDeviceUnavailable);
}

std::unique_ptr<FileChannel> ChannelTable::openFile(std::string path, ChannelMode mode)
{
    bool input = mode == ChannelMode::Input;
    OpenStep step = input ? OpenStep::OpenForInput : OpenStep::OpenForOutput;
    if (!input)
        refuseOpenFile(path, nullptr);
    HostNames::Resolved resolved = m_hostNames.resolve(path, step);

    if (resolved.kind == HostNames::Resolved::Kind::Device) {
        switch (resolved.device) {
        case DosDevice::Null:
            return std::make_unique<NullDeviceChannel>(m_files, mode, std::move(path));
        case DosDevice::Console:
            return std::make_unique<StandardDeviceChannel>(
                m_files, mode, std::move(path), m_screen, KeyboardBytes(m_streams, m_terminal));
        case DosDevice::Absent:
        case DosDevice::None:
            break;
        }
        raiseError(ErrDeviceUnavailable);
    }

    int fd = -ENOENT;
    if (resolved.kind == HostNames::Resolved::Kind::File) {
        OpenTarget target
            = resolved.status.isCharacterDevice ? OpenTarget::CharacterDevice : OpenTarget::File;
        if (!input && !resolved.status.isCharacterDevice)
            refuseOpenFile(path, &resolved.status);
        fd = m_files.open(
            resolved.hostPath, input ? HostFiles::Access::Read : HostFiles::Access::Write);
        if (fd < 0 && (input || fd != -ENOENT))
            raiseError(errorForOpen(step, -fd, target));
    }
    if (fd == -ENOENT) {
        if (input)
            raiseError(errorForOpen(step, ENOENT));
        // A new output file: made empty, closed, and opened again as an existing one.
        int created = m_files.create(resolved.hostPath);
        if (created < 0)
            raiseError(errorForOpen(OpenStep::Create, -created));
        if (int result = m_files.close(created); result < 0)
            raiseError(errorForOpen(OpenStep::CloseAfterCreate, -result));
        fd = m_files.open(resolved.hostPath, HostFiles::Access::Write);
        if (fd < 0)
            raiseError(errorForOpen(OpenStep::ReopenForOutput, -fd));
    }
    HostDescriptor descriptor(m_files, fd);

    HostFiles::Status status;
    if (int result = m_files.status(fd, status); result < 0)
        raiseError(errorForIo(-result, false));
    std::uint8_t flags = 0;
    if (status.isCharacterDevice) {
        // Raw mode, which DOS must be asked for, is all a host device knows.
        flags |= ChannelFlags::IsDevice;
        HostFiles::Status standard;
        if (m_files.status(0, standard) == 0 && standard.isCharacterDevice
            && isSameFile(standard, status))
            flags |= ChannelFlags::ConsoleIn;
        if (m_files.status(1, standard) == 0 && standard.isCharacterDevice
            && isSameFile(standard, status))
            flags |= ChannelFlags::ConsoleOut;
    } else if (!input) {
        // The file that was opened is the one checked, whatever happened to the name meanwhile.
        refuseOpenFile(path, &status);
        flags |= ChannelFlags::TruncatePending;
    }
    auto channel = std::make_unique<FileChannel>(
        m_files, fd, mode, std::move(path), flags, status.device, status.inode);
    descriptor.release();
    channel->joinGathering(m_gathering, status.isRegularFile);
    return channel;
}

void ChannelTable::refuseOpenFile(const std::string& path, const HostFiles::Status* status) const
{
    for (const auto& channel : m_channels) {
        if (!channel || channel->isRemoved() || !channel->holdsDiskFile())
            continue;
        if (channel->path() == path)
            raiseError(ErrFileAlreadyOpen);
        if (status && channel->isHostFile(status->device, status->inode))
            raiseError(ErrFileAlreadyOpen);
    }
}

} // namespace tidemark
