/*
 * Exercises file access on the real file system: opening, creating, cutting, listing, identity,
 * locking and the directory that relative paths start from. Calls answer with a HostError, or with
 * a HostResult that holds a value or an error; descriptorOf turns the latter into a plain
 * descriptor that tests can check. Most checks look at a temporary directory from outside, while
 * the descriptor is still open or after its close. Relative names depend on an earlier
 * openStartDirectory, while absolute ones ignore it.
 */
#include "platform/PosixHostFiles.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/DeepDirectory.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using enum HostError;

// The descriptor of an open that succeeded, or -1.
int descriptorOf(HostResult<int> opened)
{
    return opened.failed() ? -1 : opened.value;
}

// The test framework builds a new fixture for each test, so a start directory opened in one does
// not carry over to the next.
class PosixHostFilesTest : public ::testing::Test {
protected:
    // Expects the whole text to be taken by a single write; a short count fails the check. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void writeAll(int fd, std::string_view text)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const HostResult<std::size_t> written = m_files.write(fd, {bytes, text.size()});
        ASSERT_FALSE(written.failed());
        ASSERT_EQ(written.value, text.size());
    }

    // Reads until a count of 0 marks the end of the file. On an error it returns what it has so
    // far, as going on could loop for ever.
    std::string readAll(int fd)
    {
        std::string text;
        // Kept small so that longer texts need several reads: 21 bytes take three full buffers and
        // then the empty read.
        std::uint8_t buffer[7];
        for (;;) {
            const HostResult<std::size_t> read = m_files.read(fd, buffer);
            EXPECT_FALSE(read.failed());
            if (read.failed() || read.value == 0)
                return text;
            text.append(reinterpret_cast<const char*>(buffer), read.value);
        }
    }

    test::TempDirectory m_directory;
    PosixHostFiles m_files;
};

TEST_F(PosixHostFilesTest, OutputOpensWithoutCuttingUntilTruncated)
{
    m_directory.write("OUT.DAT", "old content");
    const int fd
        = descriptorOf(m_files.open(m_directory.file("OUT.DAT"), HostFiles::Access::Write));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "old content");

    // Three bytes go over "old" and the rest stays. The position is then 3, which is where
    // truncateHere cuts.
    writeAll(fd, "NEW");
    EXPECT_EQ(m_directory.read("OUT.DAT"), "NEW content");
    ASSERT_EQ(m_files.truncateHere(fd), None);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "NEW");
    EXPECT_EQ(m_files.close(fd), None);
}

TEST_F(PosixHostFilesTest, TruncatingAtTheStartEmptiesTheFile)
{
    m_directory.write("OUT.DAT", "old content");
    const int fd
        = descriptorOf(m_files.open(m_directory.file("OUT.DAT"), HostFiles::Access::Write));
    ASSERT_GE(fd, 0);
    // Nothing was written yet, so the position is 0 and the cut removes everything.
    ASSERT_EQ(m_files.truncateHere(fd), None);
    EXPECT_EQ(m_files.close(fd), None);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "");
}

TEST_F(PosixHostFilesTest, CreateMakesANewFileAndNeverReplacesOne)
{
    const int fd = descriptorOf(m_files.create(m_directory.file("NEW.DAT")));
    ASSERT_GE(fd, 0);
    writeAll(fd, "abc");
    EXPECT_EQ(m_files.close(fd), None);
    EXPECT_EQ(m_directory.read("NEW.DAT"), "abc");

    // The name is taken now, even though the file was made by this same object, and the refusal
    // must leave the content alone.
    EXPECT_EQ(m_files.create(m_directory.file("NEW.DAT")).error, Exists);
    EXPECT_EQ(m_directory.read("NEW.DAT"), "abc");

    // A link that leads nowhere is not followed to make its target.
    std::filesystem::create_symlink(m_directory.file("TARGET"), m_directory.file("LINK"));
    EXPECT_EQ(m_files.create(m_directory.file("LINK")).error, Exists);
    EXPECT_FALSE(std::filesystem::exists(m_directory.file("TARGET")));
}

TEST_F(PosixHostFilesTest, CreatedFilesTakeTheUmask)
{
    // The umask belongs to the whole process, so it is put back right after the create, before a
    // failing ASSERT could leave the test. Of the bits 0666, a umask of 027 leaves 0640.
    const mode_t old = ::umask(027);
    const int fd = descriptorOf(m_files.create(m_directory.file("NEW.DAT")));
    ::umask(old);
    ASSERT_GE(fd, 0);
    struct stat info { };
    ASSERT_EQ(::fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(m_files.close(fd), None);
}

TEST_F(PosixHostFilesTest, ReadsBackWhatWasWritten)
{
    m_directory.write("IN.CSV", "one,two\r\nthree,four\r\n");
    const int fd = descriptorOf(m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Read));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readAll(fd), "one,two\r\nthree,four\r\n");
    EXPECT_EQ(m_files.close(fd), None);
}

TEST_F(PosixHostFilesTest, DescriptorsAreClosedOnExec)
{
    m_directory.write("IN.CSV", "x");
    const int input
        = descriptorOf(m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Read));
    const int output
        = descriptorOf(m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Write));
    const int created = descriptorOf(m_files.create(m_directory.file("NEW.DAT")));
    for (int fd : {input, output, created}) {
        ASSERT_GE(fd, 0);
        // Without this flag the descriptor would stay open in a program started by exec.
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_EQ(m_files.close(fd), None);
    }
}

TEST_F(PosixHostFilesTest, OpenFailuresGiveTheirHostError)
{
    m_directory.write("IN.CSV", "x");
    m_directory.makeDirectory("SUB");
    // A link that names itself, so following it never ends and the system reports ELOOP.
    std::filesystem::create_symlink("LOOP.DAT", m_directory.file("LOOP.DAT"));
    struct Case {
        const char* name;
        HostFiles::Access access;
        HostError error;
    };
    // A missing directory on the way counts as NotFound, but a file used as a directory as
    // NotADirectory. The system lets a directory be opened for reading, so the refusal of SUB with
    // Read access takes more than passing on the result of the open.
    const Case cases[] = {
        {"MISSING", HostFiles::Access::Read, NotFound},
        {"MISSING", HostFiles::Access::Write, NotFound},
        {"NODIR/X", HostFiles::Access::Read, NotFound},
        {"IN.CSV/X", HostFiles::Access::Read, NotADirectory},
        {"SUB", HostFiles::Access::Read, AccessDenied},
        {"SUB", HostFiles::Access::Write, AccessDenied},
        {"LOOP.DAT", HostFiles::Access::Write, BadName},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_files.open(m_directory.file(row.name), row.access).error, row.error);
    }
    EXPECT_EQ(m_files.create(m_directory.file("NODIR/X")).error, NotFound);
    // No descriptor has the number -1; the system's EBADF has no condition of its own.
    EXPECT_EQ(m_files.close(-1), Other);
}

TEST_F(PosixHostFilesTest, LinksShareTheIdentityOfTheirFile)
{
    m_directory.write("IN.CSV", "x");
    // The same content as IN.CSV, so that only the identity can tell the two apart.
    m_directory.write("OTHER.CSV", "x");
    std::filesystem::create_hard_link(m_directory.file("IN.CSV"), m_directory.file("HARD"));
    // The target is relative and is looked up from the directory that holds the link.
    std::filesystem::create_symlink("IN.CSV", m_directory.file("SOFT"));

    const int fd = descriptorOf(m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Read));
    ASSERT_GE(fd, 0);
    HostFiles::Status open;
    ASSERT_EQ(m_files.status(fd, open), None);
    EXPECT_EQ(m_files.close(fd), None);
    EXPECT_FALSE(open.isDirectory);
    EXPECT_FALSE(open.isCharacterDevice);

    for (const char* name : {"IN.CSV", "HARD", "SOFT"}) {
        SCOPED_TRACE(name);
        HostFiles::Status linked;
        ASSERT_EQ(m_files.statusOfPath(m_directory.file(name), linked), None);
        // Device and inode together identify a file; an inode number alone may occur again on
        // another file system. SOFT gives the numbers of its target, so statusOfPath follows
        // links.
        EXPECT_EQ(linked.device, open.device);
        EXPECT_EQ(linked.inode, open.inode);
    }
    HostFiles::Status other;
    ASSERT_EQ(m_files.statusOfPath(m_directory.file("OTHER.CSV"), other), None);
    EXPECT_NE(other.inode, open.inode);
}

TEST_F(PosixHostFilesTest, StatusTellsDirectoriesAndCharacterDevices)
{
    HostFiles::Status status;
    ASSERT_EQ(m_files.statusOfPath(m_directory.path(), status), None);
    EXPECT_TRUE(status.isDirectory);
    EXPECT_FALSE(status.isCharacterDevice);

    const int fd = descriptorOf(m_files.open("/dev/null", HostFiles::Access::Write));
    ASSERT_GE(fd, 0);
    // The same status object still says directory from the call before, so this call must also
    // clear what no longer holds.
    ASSERT_EQ(m_files.status(fd, status), None);
    EXPECT_TRUE(status.isCharacterDevice);
    EXPECT_FALSE(status.isDirectory);
    EXPECT_EQ(m_files.close(fd), None);

    EXPECT_EQ(m_files.statusOfPath(m_directory.file("MISSING"), status), NotFound);
}

TEST_F(PosixHostFilesTest, ListsADirectoryWithoutDotEntries)
{
    m_directory.write("b.csv", "");
    m_directory.write("A.TXT", "");
    m_directory.makeDirectory("sub dir");
    // The old entry must be gone afterwards: a listing replaces the names instead of adding to
    // them.
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(m_files.listDirectory(m_directory.path(), names), None);
    // A directory gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.csv", "sub dir"}));

    EXPECT_EQ(m_files.listDirectory(m_directory.file("MISSING"), names), NotFound);
    EXPECT_EQ(m_files.listDirectory(m_directory.file("b.csv"), names), NotADirectory);
    // The names of the successful listing must not survive a failed one.
    EXPECT_TRUE(names.empty());
}

// Relative paths are taken from the directory held at the start, not from its name: renamed and
// replaced by another directory of the same name, it still holds the files.
TEST_F(PosixHostFilesTest, TheStartDirectoryIsHeldNotItsName)
{
    m_directory.makeDirectory("start");
    m_directory.write("start/IN.CSV", "old");
    ASSERT_EQ(m_files.openStartDirectory(m_directory.file("start")), None);
    // The object took hold of the directory before this, so the rename moves what it holds, and
    // the new "start" made next is a stranger to it.
    ASSERT_EQ(::rename(m_directory.file("start").c_str(), m_directory.file("moved").c_str()), 0);
    m_directory.makeDirectory("start");
    m_directory.write("start/IN.CSV", "new");

    const int input = descriptorOf(m_files.open("IN.CSV", HostFiles::Access::Read));
    ASSERT_GE(input, 0);
    EXPECT_EQ(readAll(input), "old");
    EXPECT_EQ(m_files.close(input), None);
    const int created = descriptorOf(m_files.create("OUT.DAT"));
    ASSERT_GE(created, 0);
    EXPECT_EQ(m_files.close(created), None);
    // Looked up by absolute names: the new file must be in the renamed directory and not in the
    // one that now bears the old name.
    EXPECT_TRUE(m_directory.exists("moved/OUT.DAT"));
    EXPECT_FALSE(m_directory.exists("start/OUT.DAT"));
    HostFiles::Status status;
    EXPECT_EQ(m_files.statusOfPath("OUT.DAT", status), None);
    std::vector<std::string> names;
    // The dot also means the held directory, which has both files.
    ASSERT_EQ(m_files.listDirectory(".", names), None);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"IN.CSV", "OUT.DAT"}));
    // Absolute paths are what they say.
    EXPECT_EQ(m_files.statusOfPath(m_directory.file("start/IN.CSV"), status), None);
    EXPECT_EQ(m_files.statusOfPath(m_directory.file("start/OUT.DAT"), status), NotFound);
}

TEST_F(PosixHostFilesTest, AStartDirectoryDeeperThanTheLongestPathWorks)
{
    test::DeepDirectory deep;
    ASSERT_GT(deep.pathLength(), static_cast<std::size_t>(PATH_MAX));
    deep.write("IN.CSV", "deep");
    // The full path is longer than PATH_MAX and cannot be given in one call, so the test walks
    // down. Each further call passes one relative name, which is taken from the directory held so
    // far; the steps must run from the top in order.
    ASSERT_EQ(m_files.openStartDirectory(deep.topPath()), None);
    for (std::size_t level = 0; level < deep.depth(); ++level)
        ASSERT_EQ(m_files.openStartDirectory(deep.levelName()), None);

    const int input = descriptorOf(m_files.open("IN.CSV", HostFiles::Access::Read));
    ASSERT_GE(input, 0);
    EXPECT_EQ(readAll(input), "deep");
    EXPECT_EQ(m_files.close(input), None);
    const int output = descriptorOf(m_files.create("OUT.DAT"));
    ASSERT_GE(output, 0);
    writeAll(output, "made");
    EXPECT_EQ(m_files.close(output), None);
    // Read back through the helper, as no single path could name this file.
    EXPECT_EQ(deep.read("OUT.DAT"), "made");
}

TEST_F(PosixHostFilesTest, AStartDirectoryThatCannotBeHeldFailsEveryRelativeCall)
{
    // The failure is remembered, and relative calls then give its error instead of falling back to
    // the working directory of the process.
    EXPECT_EQ(m_files.openStartDirectory(m_directory.file("MISSING")), NotFound);
    EXPECT_EQ(m_files.open("IN.CSV", HostFiles::Access::Read).error, NotFound);
    EXPECT_EQ(m_files.create("OUT.DAT").error, NotFound);
    std::vector<std::string> names;
    // A dot exists in any ordinary working directory, so NotFound here can only come from the
    // start directory that could not be held.
    EXPECT_EQ(m_files.listDirectory(".", names), NotFound);
    HostFiles::Status status;
    // An absolute path needs no start directory and still works.
    EXPECT_EQ(m_files.statusOfPath("/dev/null", status), None);
}

// A disk file open for writing is locked until its close: a second open for writing, by this
// process or another, is refused at once; reading is never refused. Devices are not locked.
TEST_F(PosixHostFilesTest, AFileOpenForWritingIsLockedUntilItsClose)
{
    m_directory.write("OUT.DAT", "old");
    ASSERT_EQ(m_files.openStartDirectory(m_directory.path()), None);
    // Opened by its relative name, while the second object below uses the absolute one: the lock
    // goes with the file, not with the name or the object.
    const int first = descriptorOf(m_files.open("OUT.DAT", HostFiles::Access::Write));
    ASSERT_GE(first, 0);
    EXPECT_EQ(m_files.open("OUT.DAT", HostFiles::Access::Write).error, Locked);
    PosixHostFiles other;
    EXPECT_EQ(other.open(m_directory.file("OUT.DAT"), HostFiles::Access::Write).error, Locked);
    const int reader = descriptorOf(m_files.open("OUT.DAT", HostFiles::Access::Read));
    ASSERT_GE(reader, 0);
    EXPECT_EQ(m_files.close(reader), None);
    // Neither refused open may have changed the content.
    EXPECT_EQ(m_directory.read("OUT.DAT"), "old");
    EXPECT_EQ(m_files.close(first), None);

    // Possible only because the close of the first descriptor gave up the lock.
    const int second
        = descriptorOf(other.open(m_directory.file("OUT.DAT"), HostFiles::Access::Write));
    ASSERT_GE(second, 0);
    const int null = descriptorOf(m_files.open("/dev/null", HostFiles::Access::Write));
    // Two writers hold the device at the same time, which a disk file would refuse.
    const int null2 = descriptorOf(other.open("/dev/null", HostFiles::Access::Write));
    EXPECT_GE(null, 0);
    EXPECT_GE(null2, 0);
    // One of these was opened by the other object; descriptors belong to the process, so either
    // object can close them.
    for (int fd : {second, null})
        EXPECT_EQ(m_files.close(fd), None);
    EXPECT_EQ(other.close(null2), None);
}

} // namespace
} // namespace tidemark
