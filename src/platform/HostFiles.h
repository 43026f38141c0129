#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tidemark {

// The host's file system as the file channels reach it: one thin seam over the system calls, so
// that a test can put a twin behind it that fails any call. Every operation returns a negative
// errno on failure; the channel layer maps it to an error number right at the call.
class HostFiles {
public:
    enum class Access { Read, Write };

    struct Status {
        bool isDirectory = false;
        bool isCharacterDevice = false;
        bool isRegularFile = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0; // in bytes
    };

    virtual ~HostFiles() = default;

    // Opens an existing file; the descriptor, or -errno. A directory is refused with -EISDIR, as
    // DOS refuses it, also where the host would open it.
    virtual int open(const std::string& path, Access access) = 0;
    // Creates a new empty file (mode 0666 less the umask) and opens it for writing; fails with
    // -EEXIST when it exists.
    virtual int create(const std::string& path) = 0;
    // Bytes read (0 at the end), or -errno. EINTR is retried inside.
    virtual long read(int fd, std::span<std::uint8_t> buffer) = 0;
    // Bytes written (possibly fewer than asked), or -errno. EINTR is retried inside.
    virtual long write(int fd, std::span<const std::uint8_t> bytes) = 0;
    // Cuts the file at its current position; 0 or -errno.
    virtual int truncateHere(int fd) = 0;
    // 0 or -errno; the descriptor is released in either case, so a failed close is never retried.
    virtual int close(int fd) = 0;
    // 0 or -errno.
    virtual int status(int fd, Status& status) = 0;
    // 0 or -errno; follows links.
    virtual int statusOfPath(const std::string& path, Status& status) = 0;
    // The names in a directory, without "." and ".."; 0 or -errno.
    virtual int listDirectory(const std::string& path, std::vector<std::string>& names) = 0;
};

} // namespace tidemark
