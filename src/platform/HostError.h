#pragma once

#include <cstdint>

namespace tidemark {

// Why a host call failed, in the few conditions that the run-time tells apart. The platform
// turns the host's own error numbers into these right at the call, so that nothing above it
// knows them; the run-time maps each condition to its error number in one place.
enum class HostError : std::uint8_t {
    None,
    NotFound, // no entry of that name
    NotADirectory, // a component on the way is no directory
    AccessDenied, // refused by permissions, or a directory named as a file
    ReadOnlyFileSystem,
    Locked, // a lock held by another process, or a program file being run
    WouldBlock, // the call would have to wait (EAGAIN): a lock where the call takes one
    TooManyOpen, // no descriptor left, in the process or the system
    BadName, // a name too long, or too many links on the way
    DiskFull, // no space, quota exceeded, or the file would grow too large
    InputOutput, // the medium or the device failed
    DeviceGone, // no medium, or the device is not there any more
    OutOfMemory, // the host had no room for the call
    BrokenPipe, // a pipe or socket whose reader has gone
    Exists, // a create found the name taken
    Other, // anything else
};

} // namespace tidemark
