/*
 * Maps errno values to the run-time's own host errors through hostErrorOf and compares each with a
 * table, one row at a time.
 */
#include "platform/HostErrorNumber.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace tidemark {
namespace {

// Every host error number that the run-time tells apart, and a few that it does not.
TEST(HostErrorNumber, EachErrnoHasItsCondition)
{
    using enum HostError;
    struct Case {
        int errorNumber;
        HostError error;
    };
    // Several numbers may share one condition, such as EMFILE and ENFILE, and those without one of
    // their own give Other. On Linux EAGAIN and EWOULDBLOCK are the same number, so their rows
    // must agree.
    const Case cases[] = {
        {0, None},
        {ENOENT, NotFound},
        {ENOTDIR, NotADirectory},
        {EACCES, AccessDenied},
        {EPERM, AccessDenied},
        {EISDIR, AccessDenied},
        {EROFS, ReadOnlyFileSystem},
        {EAGAIN, WouldBlock},
        {EWOULDBLOCK, WouldBlock},
        {ETXTBSY, Locked},
        {EMFILE, TooManyOpen},
        {ENFILE, TooManyOpen},
        {ENAMETOOLONG, BadName},
        {ELOOP, BadName},
        {ENOSPC, DiskFull},
        {EDQUOT, DiskFull},
        {EFBIG, DiskFull},
        {EIO, InputOutput},
        {ENXIO, DeviceGone},
        {ENODEV, DeviceGone},
        {ENOMEM, OutOfMemory},
        {EPIPE, BrokenPipe},
        {EEXIST, Exists},
        {EINVAL, Other},
        {EBADF, Other},
        {EUCLEAN, Other},
    };
    for (const Case& row : cases) {
        // Puts the system's text for the number into a failure message, as the loop alone would
        // not show which row failed.
        SCOPED_TRACE(std::strerror(row.errorNumber));
        EXPECT_EQ(hostErrorOf(row.errorNumber), row.error);
    }
}

} // namespace
} // namespace tidemark
