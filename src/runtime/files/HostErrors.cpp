#include "runtime/files/HostErrors.h"

#include <cerrno>
#include <optional>

#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

// The host conditions that mean the same for every call.
std::optional<std::uint16_t> sharedError(int errorNumber, bool isCharacterDevice)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
    case EISDIR:
        return ErrPathFileAccess;
    case EROFS:
    case ETXTBSY:
        return ErrPermissionDenied;
    case EMFILE:
    case ENFILE:
        return ErrTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return isCharacterDevice ? ErrDeviceIoError : ErrDiskFull;
    case EIO:
        return ErrDeviceIoError;
    case ENXIO:
    case ENODEV:
        return isCharacterDevice ? ErrDeviceTimeout : ErrDiskNotReady;
    default:
        break;
    }
    // A lock held by someone else; EWOULDBLOCK is the same value on Linux but need not be.
    if (errorNumber == EAGAIN || errorNumber == EWOULDBLOCK)
        return ErrPermissionDenied;
    return std::nullopt;
}

} // namespace

std::uint16_t errorForOpen(OpenStep step, int errorNumber, OpenTarget target)
{
    // Conditions of the name itself, which only a call given a name can meet.
    switch (errorNumber) {
    case ENOENT:
        return target == OpenTarget::Directory ? ErrPathNotFound : ErrFileNotFound;
    case ENOTDIR:
        return ErrPathNotFound;
    case ENAMETOOLONG:
    case ELOOP:
        return ErrBadFileName;
    default:
        break;
    }
    if (const auto shared = sharedError(errorNumber, target == OpenTarget::CharacterDevice))
        return *shared;
    switch (step) {
    case OpenStep::OpenForInput:
        return ErrFileNotFound;
    case OpenStep::CloseAfterCreate:
        return ErrPathFileAccess;
    case OpenStep::OpenForOutput:
    case OpenStep::Create:
    case OpenStep::ReopenForOutput:
        break;
    }
    return ErrTooManyFiles;
}

std::uint16_t errorForIo(int errorNumber, bool isCharacterDevice)
{
    if (const auto shared = sharedError(errorNumber, isCharacterDevice))
        return *shared;
    return isCharacterDevice ? ErrDeviceIoError : ErrPathFileAccess;
}

} // namespace tidemark
