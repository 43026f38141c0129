/*
 * Sorts errno values into the conditions of HostError by one switch, with the would-block pair
 * tested after it and everything unlisted ending as Other.
 */
#include "platform/HostErrorNumber.h"

#include <cerrno>

namespace tidemark {

HostError hostErrorOf(int errorNumber)
{
    switch (errorNumber) {
    // Zero maps to None, which HostResult::failed() takes for success, so errno must be read
    // before another call can change it.
    case 0:
        return HostError::None;
    case ENOENT:
        return HostError::NotFound;
    case ENOTDIR:
        return HostError::NotADirectory;
    case EACCES:
    case EPERM:
    case EISDIR:
        return HostError::AccessDenied;
    case EROFS:
        return HostError::ReadOnlyFileSystem;
    case ETXTBSY:
        return HostError::Locked;
    case EMFILE:
    case ENFILE:
        return HostError::TooManyOpen;
    case ENAMETOOLONG:
    case ELOOP:
        return HostError::BadName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HostError::DiskFull;
    case EIO:
        return HostError::InputOutput;
    case ENXIO:
    case ENODEV:
        return HostError::DeviceGone;
    case ENOMEM:
        return HostError::OutOfMemory;
    case EPIPE:
        return HostError::BrokenPipe;
    case EEXIST:
        return HostError::Exists;
    // The would-block numbers wait for the test below: as case labels, two equal values would not
    // compile.
    default:
        break;
    }
    // EWOULDBLOCK is the same value as EAGAIN on Linux, but need not be elsewhere.
    if (errorNumber == EAGAIN || errorNumber == EWOULDBLOCK)
        return HostError::WouldBlock;
    return HostError::Other;
}

} // namespace tidemark
