#include "runtime/files/ChannelTable.h"

#include <span>

#include "platform/HostFiles.h"
#include "runtime/console/Screen.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/ConsoleChannel.h"
#include "runtime/files/DosPath.h"
#include "runtime/files/FileChannel.h"
#include "runtime/files/HostErrors.h"
#include "runtime/files/HostNames.h"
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

// Refuses (55) an output over a disk file that another channel holds open, by its path (unless
// empty) and by the identity in `status` (unless nullptr).
void refuseOpenFile(std::span<const std::unique_ptr<Channel>> channels, std::string_view path,
    const HostFiles::Status* status)
{
    for (const auto& channel : channels) {
        if (!channel || channel->isRemoved() || !channel->holdsDiskFile())
            continue;
        if (!path.empty() && channel->path() == path)
            raiseError(ErrFileAlreadyOpen);
        if (status && channel->isHostFile(status->device, status->inode))
            raiseError(ErrFileAlreadyOpen);
    }
}

} // namespace

ChannelTable::ChannelTable(HostFiles& files, Screen& screen, StandardStreams& streams,
    Terminal* terminal, const std::string& startDirectory)
    : m_files(files)
    , m_screen(screen)
    , m_streams(streams)
    , m_terminal(terminal)
    , m_hostNames(std::make_unique<HostNames>(files))
{
    // A directory that cannot be held fails every open of a name, with the reason it failed.
    files.openStartDirectory(startDirectory);
    // A second processor writes the output while the conversion goes on.
    m_gathering.setWriterThread(files.allowsBackgroundWrites());
}

ChannelTable::~ChannelTable() = default;

std::unique_ptr<Channel>& ChannelTable::freeSlot(int number)
{
    if (number <= 0 || number > HighestNumber)
        raiseError(ErrBadFileNameOrNumber);
    auto& slot = m_channels[static_cast<std::size_t>(number)];
    if (slot && !slot->isRemoved())
        raiseError(ErrFileAlreadyOpen);
    // A removed channel's place is taken over.
    slot.reset();
    return slot;
}

Channel& ChannelTable::openedChannel(int number)
{
    Channel* channel = findChannel(number);
    if (!channel)
        raiseError(ErrBadFileNameOrNumber);
    return *channel;
}

void ChannelTable::openChannel(std::string_view name, ChannelMode mode, int, int number)
{
    if (name.empty())
        raiseError(ErrBadFileNameOrNumber);
    DeviceCode code = deviceCodeOfName(name);
    DosPath built;
    if (code == DeviceCode::File) {
        built = buildPath(name);
        if (built.lastComponentIsWildcard)
            raiseError(ErrBadFileName);
    }
    auto& slot = freeSlot(number);
    std::unique_ptr<Channel> channel = code == DeviceCode::File
        ? openFile(std::move(built.path), built.typedCase, mode)
        : openDevice(code, name, mode);
    // A device; a channel on a host file joined already.
    channel->joinGathering(m_gathering, HostFileKind::Stream);
    slot = std::move(channel);
}

bool ChannelTable::standardOutputIsOnDisk() const
{
    HostFiles::Status status;
    constexpr int StandardOutput = 1;
    return m_files.status(StandardOutput, status) == HostError::None && status.isRegularFile;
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

std::unique_ptr<Channel> ChannelTable::openDevice(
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
            std::move(path), KeyboardBytes(m_streams, m_terminal));
    case DeviceCode::Screen:
        if (input)
            raiseError(ErrBadFileMode);
        return std::make_unique<ScreenChannel>(std::move(path), m_screen);
    case DeviceCode::Console:
        if (input)
            raiseError(ErrBadFileMode);
        return std::make_unique<ConsoleChannel>(
            std::move(path), m_screen, standardOutputIsOnDisk());
    case DeviceCode::Com1:
    case DeviceCode::Com2: {
        auto settings = SerialOptions::parse(options);
        if (!settings)
            raiseError(ErrBadFileName);
        const char* port = code == DeviceCode::Com1 ? "/dev/ttyS0" : "/dev/ttyS1";
        const HostResult<int> opened
            = m_files.open(port, input ? HostFiles::Access::Read : HostFiles::Access::Write);
        HostDescriptor descriptor(m_files, opened.failed() ? -1 : opened.value);
        HostFiles::Status status;
        if (opened.failed() || m_files.status(descriptor.fd(), status) != HostError::None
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

std::unique_ptr<Channel> ChannelTable::openFile(
    std::string path, std::string_view typedCase, ChannelMode mode)
{
    bool input = mode == ChannelMode::Input;
    OpenStep step = input ? OpenStep::OpenForInput : OpenStep::OpenForOutput;
    if (!input)
        refuseOpenFile(m_channels, path, nullptr);
    HostNames::Resolved resolved = m_hostNames->resolve(typedCase, step);

    if (resolved.kind == HostNames::Resolved::Kind::Device) {
        switch (resolved.device) {
        case DosDevice::Null:
            return openNullDevice(mode, std::move(path));
        case DosDevice::Console:
            return std::make_unique<StandardDeviceChannel>(m_files, mode, std::move(path), m_screen,
                KeyboardBytes(m_streams, m_terminal), standardOutputIsOnDisk());
        case DosDevice::Absent:
        case DosDevice::None:
            break;
        }
        raiseError(ErrDeviceUnavailable);
    }

    const HostFiles::Access access = input ? HostFiles::Access::Read : HostFiles::Access::Write;
    HostResult<int> opened{.error = HostError::NotFound};
    if (resolved.kind == HostNames::Resolved::Kind::File) {
        OpenTarget target
            = resolved.status.isCharacterDevice ? OpenTarget::CharacterDevice : OpenTarget::File;
        if (!input && !resolved.status.isCharacterDevice)
            refuseOpenFile(m_channels, path, &resolved.status);
        opened = m_files.open(resolved.hostPath, access);
        if (opened.failed() && (input || opened.error != HostError::NotFound))
            raiseError(errorForOpen(step, opened.error, target));
    }
    if (opened.failed()) {
        if (input)
            raiseError(errorForOpen(step, HostError::NotFound));
        opened.value = createOutput(resolved.hostPath);
    }
    return channelOnHostFile(opened.value, mode, std::move(path), true);
}

std::unique_ptr<Channel> ChannelTable::openNullDevice(ChannelMode mode, std::string path)
{
    if (mode == ChannelMode::Output) {
        const HostResult<int> opened = m_files.open("/dev/null", HostFiles::Access::Write);
        HostFiles::Status status;
        if (!opened.failed() && m_files.status(opened.value, status) == HostError::None
            && status.isCharacterDevice)
            return channelOnHostFile(opened.value, mode, std::move(path), false, true);
        if (!opened.failed())
            m_files.close(opened.value);
    }
    return std::make_unique<NullDeviceChannel>(m_files, mode, std::move(path));
}

int ChannelTable::createOutput(const std::string& hostPath)
{
    // A new output file: made empty, closed, and opened again as an existing one. Another
    // process may make it first; then the file it made is opened, as if it had been there.
    const HostResult<int> created = m_files.create(hostPath);
    if (created.failed() && created.error != HostError::Exists)
        raiseError(errorForOpen(OpenStep::Create, created.error));
    if (!created.failed()) {
        if (const HostError error = m_files.close(created.value); error != HostError::None)
            raiseError(errorForOpen(OpenStep::CloseAfterCreate, error));
    }
    const HostResult<int> opened = m_files.open(hostPath, HostFiles::Access::Write);
    if (opened.failed())
        raiseError(errorForOpen(OpenStep::ReopenForOutput, opened.error));
    return opened.value;
}

std::unique_ptr<Channel> ChannelTable::channelOnHostFile(
    int fd, ChannelMode mode, std::string path, bool replaces, bool blockWrites)
{
    bool input = mode == ChannelMode::Input;
    HostDescriptor descriptor(m_files, fd);

    HostFiles::Status status;
    if (const HostError error = m_files.status(fd, status); error != HostError::None)
        raiseError(errorForIo(error, false));
    std::uint8_t flags = 0;
    if (status.isCharacterDevice && blockWrites && !input) {
        flags |= ChannelFlags::BlockWrittenDevice;
    } else if (status.isCharacterDevice) {
        // Raw mode, which DOS must be asked for, is all a host device knows.
        flags |= ChannelFlags::IsDevice;
        HostFiles::Status standard;
        if (m_files.status(0, standard) == HostError::None && standard.isCharacterDevice
            && isSameFile(standard, status))
            flags |= ChannelFlags::ConsoleIn;
        if (m_files.status(1, standard) == HostError::None && standard.isCharacterDevice
            && isSameFile(standard, status))
            flags |= ChannelFlags::ConsoleOut;
    } else if (!input) {
        // The file that was opened is the one checked, whatever happened to the name meanwhile;
        // the name was checked before the open.
        refuseOpenFile(m_channels, {}, &status);
        if (replaces)
            flags |= ChannelFlags::TruncatePending;
    }
    auto channel = std::make_unique<FileChannel>(
        m_files, fd, mode, std::move(path), flags, status.device, status.inode);
    descriptor.release();
    // An output operand of the command line on a pipe, a FIFO or a device is gathered like a
    // file: a script's pipe moves large blocks, and every block written out reaches the reader
    // before the program waits for more input.
    channel->joinGathering(m_gathering,
        status.isRegularFile ? HostFileKind::RegularFile
            : blockWrites    ? HostFileKind::GatheredStream
                             : HostFileKind::Stream);
    return channel;
}

bool ChannelTable::directoryOfPathExists(const std::string& hostPath)
{
    std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return true;
    std::string directory = slash == 0 ? "/" : hostPath.substr(0, slash);
    HostFiles::Status status;
    return m_files.statusOfPath(directory, status) == HostError::None && status.isDirectory;
}

// A host path names a file for a script: an output on a character device (/dev/null, a
// terminal) is written in blocks like a file, since a byte per host call would make a large
// conversion into it crawl.
void ChannelTable::openHostChannel(std::string_view hostPath, ChannelMode mode, int number)
{
    auto& slot = freeSlot(number);
    const bool input = mode == ChannelMode::Input;
    const HostFiles::Access access = input ? HostFiles::Access::Read : HostFiles::Access::Write;
    std::string path(hostPath);
    if (path == "-") {
        // Standard input or output is taken as it stands: nothing of it is cut.
        const HostResult<int> duplicated = m_files.duplicateStandard(access);
        if (duplicated.failed())
            raiseError(errorForIo(duplicated.error, false));
        slot = channelOnHostFile(duplicated.value, mode, std::move(path), false, true);
        return;
    }
    const OpenStep step = input ? OpenStep::OpenForInput : OpenStep::OpenForOutput;
    if (!input)
        refuseOpenFile(m_channels, path, nullptr);
    HostResult<int> opened = m_files.open(path, access);
    if (opened.failed() && opened.error == HostError::NotFound && !directoryOfPathExists(path))
        opened.error = HostError::NotADirectory;
    if (opened.failed() && !input && opened.error == HostError::NotFound)
        opened = {.value = createOutput(path)};
    if (opened.failed())
        raiseError(errorForOpen(step, opened.error));
    slot = channelOnHostFile(opened.value, mode, std::move(path), true, true);
}

} // namespace tidemark
