#include "runtime/files/HostErrors.h"

#include <string>

#include <gtest/gtest.h>

namespace tidemark {
namespace {

std::string nameOf(HostError error)
{
    return "host error " + std::to_string(static_cast<int>(error));
}

TEST(HostErrors, OpenStepsMapTheirHostError)
{
    using enum OpenStep;
    using enum HostError;
    constexpr auto File = OpenTarget::File;
    constexpr auto Device = OpenTarget::CharacterDevice;
    constexpr auto Directory = OpenTarget::Directory;
    struct Case {
        OpenStep step;
        HostError hostError;
        OpenTarget target;
        std::uint16_t error;
    };
    const Case cases[] = {
        // Missing names: the file itself, or a directory on the way.
        {OpenForInput, NotFound, File, 53},
        {OpenForInput, NotFound, Directory, 76},
        {Create, NotFound, File, 53},
        {Create, NotFound, Directory, 76},
        {ReopenForOutput, NotFound, File, 53},
        {OpenForInput, NotADirectory, File, 76},
        {OpenForOutput, NotADirectory, Directory, 76},
        {Create, NotADirectory, File, 76},

        // Refusals.
        {OpenForInput, AccessDenied, File, 75},
        {OpenForOutput, AccessDenied, File, 75},
        {Create, AccessDenied, File, 75},
        {CloseAfterCreate, AccessDenied, File, 75},
        {ReopenForOutput, AccessDenied, File, 75},
        {OpenForInput, AccessDenied, Directory, 75},
        {OpenForOutput, ReadOnlyFileSystem, File, 70},
        {Create, ReadOnlyFileSystem, File, 70},
        {OpenForOutput, Locked, File, 70},
        {OpenForInput, Locked, File, 70},
        {ReopenForOutput, Locked, File, 70},
        // A call that would have to wait: at an open only a lock makes it wait.
        {OpenForOutput, WouldBlock, File, 70},
        {OpenForInput, WouldBlock, Device, 70},

        // Exhaustion, bad names, failing media.
        {OpenForInput, TooManyOpen, File, 67},
        {Create, TooManyOpen, File, 67},
        {OpenForInput, BadName, File, 64},
        {OpenForInput, BadName, Directory, 64},
        {Create, DiskFull, File, 61},
        {OpenForOutput, DiskFull, File, 61},
        {OpenForOutput, DiskFull, Device, 57},
        {OpenForInput, InputOutput, File, 57},
        {OpenForInput, InputOutput, Device, 57},
        {OpenForInput, DeviceGone, File, 71},
        {OpenForOutput, DeviceGone, Device, 24},
        // The host had no room for the call: the file is there all the same.
        {OpenForInput, OutOfMemory, File, 7},
        {OpenForOutput, OutOfMemory, File, 7},
        {Create, OutOfMemory, File, 7},
        {OpenForInput, OutOfMemory, Directory, 7},

        // Every other condition: the fallback of the step.
        {OpenForInput, Other, File, 53},
        {OpenForInput, Other, Device, 53},
        {OpenForOutput, Other, File, 67},
        {Create, Exists, File, 67},
        {Create, Other, File, 67},
        {CloseAfterCreate, Other, File, 75},
        {CloseAfterCreate, InputOutput, File, 57},
        {ReopenForOutput, Other, File, 67},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("step " + std::to_string(static_cast<int>(row.step)) + ", "
            + nameOf(row.hostError) + ", target " + std::to_string(static_cast<int>(row.target)));
        EXPECT_EQ(errorForOpen(row.step, row.hostError, row.target), row.error);
    }
}

TEST(HostErrors, ReadsWritesAndClosesMapTheirHostError)
{
    using enum HostError;
    struct Case {
        HostError hostError;
        std::uint16_t fileError;
        std::uint16_t deviceError;
    };
    const Case cases[] = {
        {DiskFull, 61, 57},
        {InputOutput, 57, 57},
        {BrokenPipe, 57, 57},
        {DeviceGone, 71, 24},
        {AccessDenied, 75, 75},
        {ReadOnlyFileSystem, 70, 70},
        {Locked, 70, 70},
        // A read or a write that would have to wait is no lock: the I/O error rule.
        {WouldBlock, 75, 57},
        {TooManyOpen, 67, 67},
        {OutOfMemory, 7, 7},
        // The name's own conditions mean nothing once the channel is open.
        {NotFound, 75, 57},
        {NotADirectory, 75, 57},
        {BadName, 75, 57},
        // The I/O error rule.
        {Exists, 75, 57},
        {Other, 75, 57},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(nameOf(row.hostError));
        EXPECT_EQ(errorForIo(row.hostError, false), row.fileError);
        EXPECT_EQ(errorForIo(row.hostError, true), row.deviceError);
    }
}

} // namespace
} // namespace tidemark
