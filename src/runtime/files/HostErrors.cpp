#include "runtime/files/HostErrors.h"

#include <optional>

#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

// The host conditions that mean the same for every call.
std::optional<std::uint16_t> sharedError(HostError error, bool isCharacterDevice)
{
    switch (error) {
    case HostError::AccessDenied:
        return ErrPathFileAccess;
    case HostError::ReadOnlyFileSystem:
    case HostError::Locked:
        return ErrPermissionDenied;
    case HostError::TooManyOpen:
        return ErrTooManyFiles;
    case HostError::DiskFull:
        return isCharacterDevice ? ErrDeviceIoError : ErrDiskFull;
    case HostError::InputOutput:
    case HostError::BrokenPipe:
        return ErrDeviceIoError;
    case HostError::DeviceGone:
        return isCharacterDevice ? ErrDeviceTimeout : ErrDiskNotReady;
    case HostError::OutOfMemory:
        return ErrOutOfMemory;
    case HostError::None:
    case HostError::WouldBlock:
    case HostError::NotFound:
    case HostError::NotADirectory:
    case HostError::BadName:
    case HostError::Exists:
    case HostError::Other:
        break;
    }
    return std::nullopt;
}

} // namespace

std::uint16_t errorForOpen(OpenStep step, HostError error, OpenTarget target)
{
    // Conditions of the name itself, which only a call given a name can meet.
    switch (error) {
    case HostError::NotFound:
        return target == OpenTarget::Directory ? ErrPathNotFound : ErrFileNotFound;
    case HostError::NotADirectory:
        return ErrPathNotFound;
    case HostError::BadName:
        return ErrBadFileName;
    // The only wait an open can meet is on a lock (a lease); a read or a write that would have
    // to wait follows the rule of its call.
    case HostError::WouldBlock:
        return ErrPermissionDenied;
    default:
        break;
    }
    if (const auto shared = sharedError(error, target == OpenTarget::CharacterDevice))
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

std::uint16_t errorForIo(HostError error, bool isCharacterDevice)
{
    if (const auto shared = sharedError(error, isCharacterDevice))
        return *shared;
    return isCharacterDevice ? ErrDeviceIoError : ErrPathFileAccess;
}

} // namespace tidemark
