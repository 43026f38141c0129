#include "platform/PosixHostFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemark {

namespace {

void fill(const struct stat& info, HostFiles::Status& status)
{
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isCharacterDevice = S_ISCHR(info.st_mode);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
}

} // namespace

int PosixHostFiles::open(const std::string& path, Access access)
{
    int flags = (access == Access::Read ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY;
    int fd;
    do
        fd = ::open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

int PosixHostFiles::create(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

long PosixHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    ssize_t count;
    do
        count = ::read(fd, buffer.data(), buffer.size());
    while (count < 0 && errno == EINTR);
    return count < 0 ? -errno : static_cast<long>(count);
}

long PosixHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    ssize_t count;
    do
        count = ::write(fd, bytes.data(), bytes.size());
    while (count < 0 && errno == EINTR);
    return count < 0 ? -errno : static_cast<long>(count);
}

int PosixHostFiles::truncateHere(int fd)
{
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0)
        return -errno;
    return ::ftruncate(fd, here) < 0 ? -errno : 0;
}

int PosixHostFiles::close(int fd)
{
    return ::close(fd) < 0 ? -errno : 0;
}

int PosixHostFiles::status(int fd, Status& status)
{
    struct stat info { };
    if (::fstat(fd, &info) < 0)
        return -errno;
    fill(info, status);
    return 0;
}

int PosixHostFiles::statusOfPath(const std::string& path, Status& status)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) < 0)
        return -errno;
    fill(info, status);
    return 0;
}

int PosixHostFiles::listDirectory(const std::string& path, std::vector<std::string>& names)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return -errno;
    names.clear();
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return 0;
}

} // namespace tidemark
