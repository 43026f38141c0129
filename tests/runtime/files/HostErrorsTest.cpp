#include "runtime/files/HostErrors.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace tidemark {
namespace {

TEST(HostErrors, OpenStepsMapTheirErrno)
{
    using enum OpenStep;
    constexpr auto File = OpenTarget::File;
    constexpr auto Device = OpenTarget::CharacterDevice;
    constexpr auto Directory = OpenTarget::Directory;
    struct Case {
        OpenStep step;
        int errorNumber;
        OpenTarget target;
        std::uint16_t error;
    };
    const Case cases[] = {
        // Missing names: the file itself, or a directory on the way.
        {OpenForInput, ENOENT, File, 53},
        {OpenForInput, ENOENT, Directory, 76},
        {Create, ENOENT, File, 53},
        {Create, ENOENT, Directory, 76},
        {ReopenForOutput, ENOENT, File, 53},
        {OpenForInput, ENOTDIR, File, 76},
        {OpenForOutput, ENOTDIR, Directory, 76},
        {Create, ENOTDIR, File, 76},

        // Refusals.
        {OpenForInput, EACCES, File, 75},
        {OpenForOutput, EPERM, File, 75},
        {Create, EACCES, File, 75},
        {CloseAfterCreate, EPERM, File, 75},
        {ReopenForOutput, EACCES, File, 75},
        {OpenForInput, EACCES, Directory, 75},
        {OpenForInput, EISDIR, File, 75},
        {OpenForOutput, EISDIR, File, 75},
        {OpenForOutput, EROFS, File, 70},
        {Create, EROFS, File, 70},
        {OpenForOutput, ETXTBSY, File, 70},
        {OpenForInput, EAGAIN, File, 70},
        {OpenForOutput, EWOULDBLOCK, File, 70},

        // Exhaustion, bad names, failing media.
        {OpenForInput, EMFILE, File, 67},
        {OpenForOutput, ENFILE, File, 67},
        {Create, EMFILE, File, 67},
        {OpenForInput, ENAMETOOLONG, File, 64},
        {OpenForOutput, ELOOP, File, 64},
        {OpenForInput, ELOOP, Directory, 64},
        {Create, ENOSPC, File, 61},
        {Create, EDQUOT, File, 61},
        {OpenForOutput, EFBIG, File, 61},
        {OpenForOutput, ENOSPC, Device, 57},
        {OpenForInput, EIO, File, 57},
        {OpenForInput, EIO, Device, 57},
        {OpenForInput, ENXIO, File, 71},
        {OpenForOutput, ENODEV, File, 71},
        {OpenForInput, ENXIO, Device, 24},
        {OpenForOutput, ENODEV, Device, 24},

        // Every other errno (EUCLEAN: a damaged inode): the fallback of the step.
        {OpenForInput, EUCLEAN, File, 53},
        {OpenForInput, EINVAL, Device, 53},
        {OpenForOutput, EUCLEAN, File, 67},
        {Create, EEXIST, File, 67},
        {Create, EUCLEAN, File, 67},
        {CloseAfterCreate, EUCLEAN, File, 75},
        {CloseAfterCreate, EBADF, File, 75},
        {CloseAfterCreate, EIO, File, 57},
        {ReopenForOutput, EUCLEAN, File, 67},
        {OpenForInput, 0, File, 53},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("step " + std::to_string(static_cast<int>(row.step)) + ", "
            + std::strerror(row.errorNumber) + ", target "
            + std::to_string(static_cast<int>(row.target)));
        EXPECT_EQ(errorForOpen(row.step, row.errorNumber, row.target), row.error);
    }
}

TEST(HostErrors, ReadsWritesAndClosesMapTheirErrno)
{
    struct Case {
        int errorNumber;
        std::uint16_t fileError;
        std::uint16_t deviceError;
    };
    const Case cases[] = {
        {ENOSPC, 61, 57},
        {EDQUOT, 61, 57},
        {EFBIG, 61, 57},
        {EIO, 57, 57},
        {ENXIO, 71, 24},
        {ENODEV, 71, 24},
        {EACCES, 75, 75},
        {EPERM, 75, 75},
        {EISDIR, 75, 75},
        {EROFS, 70, 70},
        {EAGAIN, 70, 70},
        {ETXTBSY, 70, 70},
        {EMFILE, 67, 67},
        // The name's own conditions mean nothing once the channel is open.
        {ENOENT, 75, 57},
        {ENOTDIR, 75, 57},
        {ELOOP, 75, 57},
        // The I/O error rule.
        {EINVAL, 75, 57},
        {EBADF, 75, 57},
        {EPIPE, 75, 57},
        {EUCLEAN, 75, 57},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::strerror(row.errorNumber));
        EXPECT_EQ(errorForIo(row.errorNumber, false), row.fileError);
        EXPECT_EQ(errorForIo(row.errorNumber, true), row.deviceError);
    }
}

} // namespace
} // namespace tidemark
