#pragma once

#include <cstdint>

#include "platform/HostError.h"

namespace tidemark {

// The host's errors in place of DOS error codes: which run-time error a failed host call gives.
// This is the one place where host errors become error numbers. Conditions the host shares with
// DOS map the same way for every call; an error without such a meaning falls back on the rule of
// the call that failed.

// The calls that opening a file by its name makes, in order.
enum class OpenStep {
    OpenForInput,
    OpenForOutput, // of an existing file; a missing one is created instead
    Create,
    CloseAfterCreate,
    ReopenForOutput, // of the file just created
};

// What the name that failed stands for.
enum class OpenTarget {
    File, // the file itself: a disk file, or one not known yet
    CharacterDevice, // the file itself, known to be a character device
    Directory, // a directory on the way to the file
};

// The error number of a failed step of an open, or of a failed look-up of a directory on the way.
std::uint16_t errorForOpen(OpenStep step, HostError error, OpenTarget target = OpenTarget::File);

// The error number of a failed read, write or close of an open channel.
std::uint16_t errorForIo(HostError error, bool isCharacterDevice);

} // namespace tidemark
