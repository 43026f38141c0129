#include "platform/PosixHostFiles.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/HostErrorNumber.h"
#include "platform/PosixSignalSource.h"
#include "platform/StopSignalled.h"

namespace tidemark {

namespace {

// Repeats a system call that a signal interrupted before it did anything.
template <typename Call> auto retryOnInterrupt(Call call)
{
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

HostError lastError()
{
    return hostErrorOf(errno);
}

void fillStatus(const struct stat& info, HostFiles::Status& status)
{
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isCharacterDevice = S_ISCHR(info.st_mode);
    status.isRegularFile = S_ISREG(info.st_mode);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Locks a disk file for writing without waiting; false when another open of it holds the lock.
// A file system without locks is written unlocked, as it always was.
bool lockForWriting(int fd)
{
    if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0)
        return true;
    return errno != EWOULDBLOCK && errno != EAGAIN;
}

// How long the open of a FIFO for writing waits between two tries while no reader is there.
constexpr int FifoReaderPollMs = 20;

} // namespace

PosixHostFiles::PosixHostFiles(PosixSignalSource* signals, StandardDescriptors closed)
    : m_signals(signals)
    , m_closed(closed)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        m_processors = CPU_COUNT(&set);
}

PosixHostFiles::~PosixHostFiles()
{
    if (m_startFd >= 0)
        ::close(m_startFd);
}

HostError PosixHostFiles::openStartDirectory(const std::string& path)
{
    // The process's current directory is held by the system already, whatever happens to its
    // name, and the program never changes it: it costs no descriptor, which a run with few to
    // spare needs for its files.
    if (path == ".") {
        if (m_startFd >= 0)
            ::close(m_startFd);
        m_startFd = -1;
        m_startError = HostError::None;
        return m_startError;
    }
    // O_PATH: the directory needs no read permission to be held, only to be listed.
    const int fd = retryOnInterrupt(
        [&] { return ::openat(base(), path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (m_startFd >= 0)
        ::close(m_startFd);
    m_startFd = fd;
    m_startError = fd < 0 ? lastError() : HostError::None;
    return m_startError;
}

int PosixHostFiles::base() const
{
    return m_startFd >= 0 ? m_startFd : AT_FDCWD;
}

HostError PosixHostFiles::startError(const std::string& path) const
{
    return !path.empty() && path.front() == '/' ? HostError::None : m_startError;
}

HostResult<int> PosixHostFiles::open(const std::string& path, Access access)
{
    if (const HostError error = startError(path); error != HostError::None)
        return {.error = error};
    const int flags = O_CLOEXEC | O_NOCTTY | (access == Access::Read ? O_RDONLY : O_WRONLY);
    struct stat named { };
    const bool fifo
        = m_signals && ::fstatat(base(), path.c_str(), &named, 0) == 0 && S_ISFIFO(named.st_mode);
    const int fd = fifo ? openFifo(path, flags)
                        : retryOnInterrupt([&] { return ::openat(base(), path.c_str(), flags); });
    if (fd < 0)
        return {.error = lastError()};
    // Linux opens a directory for reading; DOS never opens one as a file.
    struct stat info { };
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const HostError error = S_ISDIR(info.st_mode) ? HostError::AccessDenied : lastError();
        ::close(fd);
        return {.error = error};
    }
    if (access == Access::Write && S_ISREG(info.st_mode) && !lockForWriting(fd)) {
        ::close(fd);
        return {.error = HostError::Locked};
    }
    if (const auto index = static_cast<std::size_t>(fd); index < KnownDescriptors)
        m_regular[index] = S_ISREG(info.st_mode);
    return {.value = fd};
}

// A blocking open of a FIFO waits for its partner where no signal can end it, so the FIFO is
// opened without blocking: for reading that succeeds at once, and the first read waits for the
// writer instead; for writing it fails while no reader is there and is tried again. The
// descriptor then blocks as any other, its reads watched with the signals.
int PosixHostFiles::openFifo(const std::string& path, int flags)
{
    for (;;) {
        const int fd = ::openat(base(), path.c_str(), flags | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO && errno != EINTR)
            return -1;
        m_signals->waitFor(-1, 0, FifoReaderPollMs);
    }
}

bool PosixHostFiles::mayWait(int fd) const
{
    const auto index = static_cast<std::size_t>(fd);
    return m_signals && !(index < KnownDescriptors && m_regular[index]);
}

HostResult<int> PosixHostFiles::duplicateStandard(Access access)
{
    if (access == Access::Read ? m_closed.inputClosed : m_closed.outputClosed)
        return {.error = HostError::InputOutput};
    // Above the standard numbers, so that no later open of the program takes their place.
    const int fd = ::fcntl(access == Access::Read ? 0 : 1, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return {.error = lastError()};
    struct stat info { };
    if (const auto index = static_cast<std::size_t>(fd);
        index < KnownDescriptors && ::fstat(fd, &info) == 0)
        m_regular[index] = S_ISREG(info.st_mode);
    return {.value = fd};
}

HostResult<int> PosixHostFiles::create(const std::string& path)
{
    if (const HostError error = startError(path); error != HostError::None)
        return {.error = error};
    constexpr int Flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
    const int fd = retryOnInterrupt([&] { return ::openat(base(), path.c_str(), Flags, 0666); });
    if (fd < 0)
        return {.error = lastError()};
    if (const auto index = static_cast<std::size_t>(fd); index < KnownDescriptors)
        m_regular[index] = true;
    return {.value = fd};
}

HostResult<std::size_t> PosixHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    if (mayWait(fd)) {
        while (m_signals->waitFor(fd, POLLIN, -1) == PosixSignalSource::Wait::Woken) { }
    }
    const ssize_t count
        = retryOnInterrupt([&] { return ::read(fd, buffer.data(), buffer.size()); });
    if (count < 0)
        return {.error = lastError()};
    return {.value = static_cast<std::size_t>(count)};
}

HostResult<std::size_t> PosixHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    if (mayWait(fd)) {
        const auto index = static_cast<std::size_t>(fd);
        const bool known = index < KnownDescriptors;
        // A write that a stop cut short leaves the rest of its bytes unwritten for good: written
        // again later, the part that did go out would be repeated.
        if (known && m_cut[index])
            throw StopSignalled(m_signals->stopSignal());
        const PosixSignalSource::Written written = m_signals->writeWatched(fd, bytes);
        if (written.stopped) {
            if (known && written.bytes > 0)
                m_cut[index] = true;
            throw StopSignalled(m_signals->stopSignal());
        }
        if (written.error != 0 && written.bytes == 0)
            return {.error = hostErrorOf(written.error)};
        return {.value = written.bytes};
    }
    const ssize_t count = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (count < 0)
        return {.error = lastError()};
    return {.value = static_cast<std::size_t>(count)};
}

HostError PosixHostFiles::truncateHere(int fd)
{
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0)
        return lastError();
    return retryOnInterrupt([&] { return ::ftruncate(fd, position); }) < 0 ? lastError()
                                                                           : HostError::None;
}

HostError PosixHostFiles::cutBack(int fd, std::uint64_t bytes)
{
    const off_t position = ::lseek(fd, -static_cast<off_t>(bytes), SEEK_CUR);
    if (position < 0)
        return lastError();
    return retryOnInterrupt([&] { return ::ftruncate(fd, position); }) < 0 ? lastError()
                                                                           : HostError::None;
}

HostError PosixHostFiles::close(int fd)
{
    if (const auto index = static_cast<std::size_t>(fd); index < KnownDescriptors) {
        m_regular[index] = false;
        m_cut[index] = false;
    }
    // Linux releases the descriptor even when close fails, and an interrupted close has nothing
    // left to do: retrying could close a descriptor that another open has reused since.
    if (::close(fd) != 0 && errno != EINTR)
        return lastError();
    return HostError::None;
}

HostError PosixHostFiles::status(int fd, Status& status)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return lastError();
    fillStatus(info, status);
    return HostError::None;
}

HostError PosixHostFiles::statusOfPath(const std::string& path, Status& status)
{
    if (const HostError error = startError(path); error != HostError::None)
        return error;
    struct stat info { };
    if (::fstatat(base(), path.c_str(), &info, 0) != 0)
        return lastError();
    fillStatus(info, status);
    return HostError::None;
}

HostError PosixHostFiles::listDirectory(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    if (const HostError error = startError(path); error != HostError::None)
        return error;
    const int fd = retryOnInterrupt(
        [&] { return ::openat(base(), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return lastError();
    // Closed also when a name cannot be stored for want of memory.
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(fd), &::closedir);
    if (!directory) {
        const HostError error = lastError();
        ::close(fd);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    directory.reset();
    if (error != 0) {
        names.clear();
        return hostErrorOf(error);
    }
    return HostError::None;
}

} // namespace tidemark
