#include "platform/PosixHostFiles.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void fillStatus(const struct stat& info, HostFiles::Status& status)
{
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isCharacterDevice = S_ISCHR(info.st_mode);
    status.isRegularFile = S_ISREG(info.st_mode);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

} // namespace

int PosixHostFiles::open(const std::string& path, Access access)
{
    const int flags = O_CLOEXEC | O_NOCTTY | (access == Access::Read ? O_RDONLY : O_WRONLY);
    const int fd = retryOnInterrupt([&] { return ::open(path.c_str(), flags); });
    if (fd < 0)
        return -errno;
    // Linux opens a directory for reading; DOS never opens one as a file.
    struct stat info { };
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

int PosixHostFiles::create(const std::string& path)
{
    constexpr int Flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
    const int fd = retryOnInterrupt([&] { return ::open(path.c_str(), Flags, 0666); });
    return fd < 0 ? -errno : fd;
}

long PosixHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    const ssize_t count
        = retryOnInterrupt([&] { return ::read(fd, buffer.data(), buffer.size()); });
    return count < 0 ? -errno : static_cast<long>(count);
}

long PosixHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    const ssize_t count = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    return count < 0 ? -errno : static_cast<long>(count);
}

int PosixHostFiles::truncateHere(int fd)
{
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0)
        return -errno;
    return retryOnInterrupt([&] { return ::ftruncate(fd, position); }) < 0 ? -errno : 0;
}

int PosixHostFiles::close(int fd)
{
    // Linux releases the descriptor even when close fails, and an interrupted close has nothing
    // left to do: retrying could close a descriptor that another open has reused since.
    if (::close(fd) != 0 && errno != EINTR)
        return -errno;
    return 0;
}

int PosixHostFiles::status(int fd, Status& status)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return -errno;
    fillStatus(info, status);
    return 0;
}

int PosixHostFiles::statusOfPath(const std::string& path, Status& status)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return -errno;
    fillStatus(info, status);
    return 0;
}

int PosixHostFiles::listDirectory(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    // Closed also when a name cannot be stored for want of memory.
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), &::closedir);
    if (!directory)
        return -errno;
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
        return -error;
    }
    return 0;
}

} // namespace tidemark
