#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/HostError.h"
#include "platform/HostResult.h"

namespace tidemark {

// The host's file system as the file channels reach it: one thin seam over the system calls, so
// that a test can put a twin behind it that fails any call. Every operation gives the host error
// of a failure; the channel layer maps it to an error number right at the call.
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

    // Holds the directory `path` open as drive C: from now on: every relative path given to the
    // calls below is taken from it, whatever happens to its name meanwhile ("." is the directory
    // itself). Until then relative paths are taken from the process's current directory. A
    // directory that cannot be opened fails every later call on a relative path with this error.
    virtual HostError openStartDirectory(const std::string& path) = 0;

    // Opens an existing file; its descriptor. A directory is refused with AccessDenied, as DOS
    // refuses it, also where the host would open it.
    virtual HostResult<int> open(const std::string& path, Access access) = 0;
    // The process's standard input (Read) or standard output (Write) under a descriptor of its
    // own; closing it leaves the standard stream open.
    virtual HostResult<int> duplicateStandard(Access access) = 0;
    // Creates a new empty file (mode 0666 less the umask) and opens it for writing; fails with
    // Exists when it exists.
    virtual HostResult<int> create(const std::string& path) = 0;
    // Bytes read (0 at the end). A call that a signal interrupted is repeated inside; one that may
    // wait for ever (a FIFO, a pipe, a device) ends by StopSignalled once SIGTERM or SIGHUP asked
    // the program to stop.
    virtual HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) = 0;
    // Bytes written, possibly fewer than asked. A call that a signal interrupted is repeated; one
    // that may wait for ever (a pipe, a FIFO, a terminal, a device that takes nothing) ends by
    // StopSignalled once SIGTERM or SIGHUP asked the program to stop, and never waits after that.
    virtual HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) = 0;
    // Cuts the file at its current position.
    virtual HostError truncateHere(int fd) = 0;
    // Takes back the last `bytes` bytes written: the position moves back by that many and the
    // file is cut there. A file without positions (a pipe, a device) fails and keeps them.
    virtual HostError cutBack(int fd, std::uint64_t bytes) = 0;
    // The descriptor is released also when this fails, so a failed close is never repeated.
    virtual HostError close(int fd) = 0;
    virtual HostError status(int fd, Status& status) = 0;
    // Follows links.
    virtual HostError statusOfPath(const std::string& path, Status& status) = 0;
    // The names in a directory, without "." and "..".
    virtual HostError listDirectory(const std::string& path, std::vector<std::string>& names) = 0;

    // Whether writes to regular files may run on a thread of their own while the program goes
    // on: the host gives the program more than one processor, and these host files may be
    // written from another thread. A layer that watches the calls says no unless it is safe.
    virtual bool allowsBackgroundWrites() const { return false; }
};

} // namespace tidemark
