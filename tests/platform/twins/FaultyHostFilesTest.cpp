/*
 * Checks a wrapper that passes file calls on to the real host files and makes chosen ones fail or
 * fall short. A test first arms a fault by kind of call, ordinal number and repetition, then makes
 * the calls through the wrapper and compares the results with what is really on disk. The disk is
 * read through the temporary directory, not the wrapper, so checking neither advances the call
 * counts nor meets a fault. Calls are counted from 1, separately for each kind.
 */
#include "platform/twins/FaultyHostFiles.h"

#include <filesystem>
#include <string>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "platform/PosixHostFiles.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using Call = FaultyHostFiles::Call;
using enum HostError;
using Repeat = FaultyHostFiles::Repeat;

// The span refers to the text without copying it, so the text must outlive the call; the string
// literals used here do.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What a write gives, as a count or a host error.
struct Written {
    std::size_t count = 0;
    HostError error = HostError::None;
    bool operator==(const Written&) const = default;
};

// A failed result is given the count 0, so whatever its value holds has no part in the comparison.
Written writtenOf(HostResult<std::size_t> result)
{
    return {result.failed() ? 0 : result.value, result.error};
}

Written bytes(std::size_t count)
{
    return {count, HostError::None};
}

Written failure(HostError error)
{
    return {0, error};
}

// Gives -1 for a failure, which the tests catch with a check for at least 0.
int descriptorOf(HostResult<int> opened)
{
    return opened.failed() ? -1 : opened.value;
}

class FaultyHostFilesTest : public ::testing::Test {
protected:
    // Counts as a Create call, so faults armed for Write or Close keep their numbering. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    int openOutput()
    {
        const HostResult<int> created = m_faulty.create(m_directory.file("OUT.DAT"));
        EXPECT_FALSE(created.failed());
        return created.failed() ? -1 : created.value;
    }

    // The order matters: m_faulty is built on m_posix, so m_posix has to come first and be
    // destroyed after it.
    test::TempDirectory m_directory;
    PosixHostFiles m_posix;
    FaultyHostFiles m_faulty{m_posix};
};

TEST_F(FaultyHostFilesTest, FailsTheNthCallOnce)
{
    m_faulty.failCall(Call::Write, 3, DiskFull);
    const int fd = openOutput();
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("1"))), bytes(1));
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("2"))), bytes(1));
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("3"))), failure(DiskFull));
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("4"))), bytes(1));
    EXPECT_EQ(m_faulty.close(fd), None);
    // The refused "3" left nothing behind, and the write after it went on directly behind "2".
    EXPECT_EQ(m_directory.read("OUT.DAT"), "124");
    // The failed call counts as a call as well: four writes, one of them a fault.
    EXPECT_EQ(m_faulty.callCount(Call::Write), 4);
    EXPECT_EQ(m_faulty.faultsMet(), 1);
}

TEST_F(FaultyHostFilesTest, FailsFromTheNthCallOn)
{
    m_faulty.failCall(Call::Write, 2, InputOutput, Repeat::FromThenOn);
    const int fd = openOutput();
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("1"))), bytes(1));
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("2"))), failure(InputOutput));
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("3"))), failure(InputOutput));
    EXPECT_EQ(m_faulty.close(fd), None);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "1");
    EXPECT_EQ(m_faulty.faultsMet(), 2);
}

TEST_F(FaultyHostFilesTest, AShortWriteWritesItsBytesForReal)
{
    // The second write may pass on 3 bytes: of "ghijkl" only "ghi" reaches the file, and the
    // result is a plain count of 3 without an error.
    m_faulty.shortenCall(Call::Write, 2, 3);
    const int fd = openOutput();
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("abcdef"))), bytes(6));
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("ghijkl"))), bytes(3));
    EXPECT_EQ(m_faulty.close(fd), None);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "abcdefghi");
}

TEST_F(FaultyHostFilesTest, ShortReadsStillDeliverEveryByte)
{
    m_directory.write("IN.CSV", "a,b\r\n");
    m_faulty.shortenCall(Call::Read, 1, 1, Repeat::FromThenOn);
    const int fd = descriptorOf(m_faulty.open(m_directory.file("IN.CSV"), HostFiles::Access::Read));
    ASSERT_GE(fd, 0);
    std::string text;
    std::uint8_t buffer[512];
    // Ends at the first read that gives 0, the end of the file. Shortened reads must not give 0
    // earlier, or the text would be cut off.
    for (HostResult<std::size_t> read; (read = m_faulty.read(fd, buffer)).value > 0;) {
        EXPECT_EQ(read.value, 1u);
        text.append(reinterpret_cast<const char*>(buffer), read.value);
    }
    EXPECT_EQ(m_faulty.close(fd), None);
    EXPECT_EQ(text, "a,b\r\n");
    // Five reads of one byte each and a sixth that finds the end.
    EXPECT_EQ(m_faulty.callCount(Call::Read), 6);
}

// Linux releases a descriptor whose close fails; a twin that kept it open would hide a leak.
TEST_F(FaultyHostFilesTest, AFailedCloseStillReleasesTheDescriptor)
{
    m_faulty.failCall(Call::Close, 1, InputOutput);
    const int fd = openOutput();
    EXPECT_EQ(writtenOf(m_faulty.write(fd, bytesOf("x"))), bytes(1));
    EXPECT_EQ(m_faulty.close(fd), InputOutput);
    // Cleared so that EBADF can only come from the fcntl below. No other file is opened in
    // between, since that could take over the same number and make the descriptor look open.
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "x");
}

TEST_F(FaultyHostFilesTest, FailedCallsDoNothing)
{
    m_directory.write("OLD.DAT", "old");
    // Three kinds are armed side by side, each for its own first call, so none uses up another's
    // fault.
    m_faulty.failCall(Call::Create, 1, TooManyOpen);
    m_faulty.failCall(Call::Open, 1, AccessDenied);
    m_faulty.failCall(Call::Truncate, 1, InputOutput);
    EXPECT_EQ(m_faulty.create(m_directory.file("NEW.DAT")).error, TooManyOpen);
    EXPECT_FALSE(std::filesystem::exists(m_directory.file("NEW.DAT")));
    EXPECT_EQ(
        m_faulty.open(m_directory.file("OLD.DAT"), HostFiles::Access::Write).error, AccessDenied);

    // The same open succeeds now, because the fault was for the first call only.
    const int fd
        = descriptorOf(m_faulty.open(m_directory.file("OLD.DAT"), HostFiles::Access::Write));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(m_faulty.truncateHere(fd), InputOutput);
    EXPECT_EQ(m_directory.read("OLD.DAT"), "old");
    // Nothing has been read or written, so the position is still 0 and the truncation that goes
    // through empties the file.
    EXPECT_EQ(m_faulty.truncateHere(fd), None);
    EXPECT_EQ(m_faulty.close(fd), None);
    EXPECT_EQ(m_directory.read("OLD.DAT"), "");
}

TEST_F(FaultyHostFilesTest, LookUpsFailToo)
{
    // The first listing must pass and the second fail, while the first status call fails
    // regardless of the two listings before it.
    m_faulty.failCall(Call::ListDirectory, 2, AccessDenied);
    m_faulty.failCall(Call::StatusOfPath, 1, BadName);
    std::vector<std::string> names;
    EXPECT_EQ(m_faulty.listDirectory(m_directory.path(), names), None);
    EXPECT_EQ(m_faulty.listDirectory(m_directory.path(), names), AccessDenied);
    HostFiles::Status status;
    EXPECT_EQ(m_faulty.statusOfPath(m_directory.path(), status), BadName);
    EXPECT_EQ(m_faulty.statusOfPath(m_directory.path(), status), None);
    EXPECT_TRUE(status.isDirectory);
}

TEST_F(FaultyHostFilesTest, ResetForgetsFaultsAndCounts)
{
    // Armed for every Create from the first on, so the later create can succeed only if reset
    // drops the fault itself and not just the counts.
    m_faulty.failCall(Call::Create, 1, TooManyOpen, Repeat::FromThenOn);
    EXPECT_EQ(m_faulty.create(m_directory.file("A")).error, TooManyOpen);
    m_faulty.reset();
    EXPECT_EQ(m_faulty.callCount(Call::Create), 0);
    EXPECT_EQ(m_faulty.faultsMet(), 0);
    const int fd = descriptorOf(m_faulty.create(m_directory.file("A")));
    EXPECT_GE(fd, 0);
    EXPECT_EQ(m_faulty.close(fd), None);
}

} // namespace
} // namespace tidemark
