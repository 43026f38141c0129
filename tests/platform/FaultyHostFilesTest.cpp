/*
 * Checks a layer over the real host files that makes chosen calls fail or fall short and passes
 * the others on. A test first plans a fault by kind of call, call number and error, then makes its
 * calls through m_faulty and compares both the results and what is on the disk. Calls are numbered
 * from 1 for each kind separately, and a failure comes back as the negated errno. The temporary
 * directory is read directly, around the faulty layer, so those reads neither count nor fail.
 */
#include "platform/FaultyHostFiles.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "platform/PosixHostFiles.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using Call = FaultyHostFiles::Call;
using Repeat = FaultyHostFiles::Repeat;

// The span only borrows the text, which must outlive the call it is passed to; the string literals
// used here do.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class FaultyHostFilesTest : public ::testing::Test {
protected:
    // This create goes through the faulty layer and counts as a Create call, so it does not shift
    // the numbers of planned writes. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    int openOutput()
    {
        const int fd = m_faulty.create(m_directory.file("OUT.DAT"));
        EXPECT_GE(fd, 0);
        return fd;
    }

    test::TempDirectory m_directory;
    // Must stay declared before m_faulty, which is built from it: members are initialized in the
    // order of their declaration.
    PosixHostFiles m_posix;
    FaultyHostFiles m_faulty{m_posix};
};

TEST_F(FaultyHostFilesTest, FailsTheNthCallOnce)
{
    m_faulty.failCall(Call::Write, 3, ENOSPC);
    const int fd = openOutput();
    EXPECT_EQ(m_faulty.write(fd, bytesOf("1")), 1);
    EXPECT_EQ(m_faulty.write(fd, bytesOf("2")), 1);
    EXPECT_EQ(m_faulty.write(fd, bytesOf("3")), -ENOSPC);
    EXPECT_EQ(m_faulty.write(fd, bytesOf("4")), 1);
    EXPECT_EQ(m_faulty.close(fd), 0);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "124");
    // The failed call counts as well: four writes were asked for, three reached the file.
    EXPECT_EQ(m_faulty.callCount(Call::Write), 4);
    EXPECT_EQ(m_faulty.faultsMet(), 1);
}

TEST_F(FaultyHostFilesTest, FailsFromTheNthCallOn)
{
    m_faulty.failCall(Call::Write, 2, EIO, Repeat::FromThenOn);
    const int fd = openOutput();
    EXPECT_EQ(m_faulty.write(fd, bytesOf("1")), 1);
    EXPECT_EQ(m_faulty.write(fd, bytesOf("2")), -EIO);
    EXPECT_EQ(m_faulty.write(fd, bytesOf("3")), -EIO);
    EXPECT_EQ(m_faulty.close(fd), 0);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "1");
    EXPECT_EQ(m_faulty.faultsMet(), 2);
}

TEST_F(FaultyHostFilesTest, AShortWriteWritesItsBytesForReal)
{
    // The second write is cut to 3 bytes: "abcdef" goes through whole, then "ghi" of "ghijkl", and
    // the result is 3, not an error.
    m_faulty.shortenCall(Call::Write, 2, 3);
    const int fd = openOutput();
    EXPECT_EQ(m_faulty.write(fd, bytesOf("abcdef")), 6);
    EXPECT_EQ(m_faulty.write(fd, bytesOf("ghijkl")), 3);
    EXPECT_EQ(m_faulty.close(fd), 0);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "abcdefghi");
}

TEST_F(FaultyHostFilesTest, ShortReadsStillDeliverEveryByte)
{
    m_directory.write("IN.CSV", "a,b\r\n");
    m_faulty.shortenCall(Call::Read, 1, 1, Repeat::FromThenOn);
    const int fd = m_faulty.open(m_directory.file("IN.CSV"), HostFiles::Access::Read);
    ASSERT_GE(fd, 0);
    std::string text;
    std::uint8_t buffer[512];
    for (long count; (count = m_faulty.read(fd, buffer)) > 0;) {
        EXPECT_EQ(count, 1);
        text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    }
    EXPECT_EQ(m_faulty.close(fd), 0);
    EXPECT_EQ(text, "a,b\r\n");
    // Five reads of one byte each, then the one that returns 0 at the end of the file.
    EXPECT_EQ(m_faulty.callCount(Call::Read), 6);
}

// Linux releases a descriptor whose close fails; a twin that kept it open would hide a leak.
TEST_F(FaultyHostFilesTest, AFailedCloseStillReleasesTheDescriptor)
{
    m_faulty.failCall(Call::Close, 1, EIO);
    const int fd = openOutput();
    EXPECT_EQ(m_faulty.write(fd, bytesOf("x")), 1);
    EXPECT_EQ(m_faulty.close(fd), -EIO);
    // Cleared so that the EBADF below can only come from fcntl.
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "x");
}

TEST_F(FaultyHostFilesTest, FailedCallsDoNothing)
{
    m_directory.write("OLD.DAT", "old");
    // Faults for different kinds of call stand side by side, and each waits for the first call of
    // its own kind.
    m_faulty.failCall(Call::Create, 1, EMFILE);
    m_faulty.failCall(Call::Open, 1, EACCES);
    m_faulty.failCall(Call::Truncate, 1, EIO);
    EXPECT_EQ(m_faulty.create(m_directory.file("NEW.DAT")), -EMFILE);
    EXPECT_FALSE(std::filesystem::exists(m_directory.file("NEW.DAT")));
    EXPECT_EQ(m_faulty.open(m_directory.file("OLD.DAT"), HostFiles::Access::Write), -EACCES);

    // The second Open call, so the fault planned for the first is spent.
    const int fd = m_faulty.open(m_directory.file("OLD.DAT"), HostFiles::Access::Write);
    ASSERT_GE(fd, 0);
    // Nothing was read or written, so the position is still 0: the failed call leaves "old" in
    // place, and the same call repeated empties the file.
    EXPECT_EQ(m_faulty.truncateHere(fd), -EIO);
    EXPECT_EQ(m_directory.read("OLD.DAT"), "old");
    EXPECT_EQ(m_faulty.truncateHere(fd), 0);
    EXPECT_EQ(m_faulty.close(fd), 0);
    EXPECT_EQ(m_directory.read("OLD.DAT"), "");
}

TEST_F(FaultyHostFilesTest, LookUpsFailToo)
{
    m_faulty.failCall(Call::ListDirectory, 2, EACCES);
    m_faulty.failCall(Call::StatusOfPath, 1, ELOOP);
    std::vector<std::string> names;
    EXPECT_EQ(m_faulty.listDirectory(m_directory.path(), names), 0);
    // The same call as before; only its number, 2, makes it fail.
    EXPECT_EQ(m_faulty.listDirectory(m_directory.path(), names), -EACCES);
    HostFiles::Status status;
    EXPECT_EQ(m_faulty.statusOfPath(m_directory.path(), status), -ELOOP);
    EXPECT_EQ(m_faulty.statusOfPath(m_directory.path(), status), 0);
    EXPECT_TRUE(status.isDirectory);
}

TEST_F(FaultyHostFilesTest, ResetForgetsFaultsAndCounts)
{
    m_faulty.failCall(Call::Create, 1, EMFILE, Repeat::FromThenOn);
    EXPECT_EQ(m_faulty.create(m_directory.file("A")), -EMFILE);
    m_faulty.reset();
    EXPECT_EQ(m_faulty.callCount(Call::Create), 0);
    EXPECT_EQ(m_faulty.faultsMet(), 0);
    // The forgotten fault was to last from the first Create on, so it would also have hit this
    // call had the reset kept it.
    const int fd = m_faulty.create(m_directory.file("A"));
    EXPECT_GE(fd, 0);
    EXPECT_EQ(m_faulty.close(fd), 0);
}

} // namespace
} // namespace tidemark
