#include "platform/PosixHostFiles.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using enum HostError;

// The descriptor of an open that succeeded, or -1.
int descriptorOf(HostResult<int> opened)
{
    return opened.failed() ? -1 : opened.value;
}

class PosixHostFilesTest : public ::testing::Test {
protected:
    void writeAll(int fd, std::string_view text)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const HostResult<std::size_t> written = m_files.write(fd, {bytes, text.size()});
        ASSERT_FALSE(written.failed());
        ASSERT_EQ(written.value, text.size());
    }

    std::string readAll(int fd)
    {
        std::string text;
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

    EXPECT_EQ(m_files.create(m_directory.file("NEW.DAT")).error, Exists);
    EXPECT_EQ(m_directory.read("NEW.DAT"), "abc");

    // A link that leads nowhere is not followed to make its target.
    std::filesystem::create_symlink(m_directory.file("TARGET"), m_directory.file("LINK"));
    EXPECT_EQ(m_files.create(m_directory.file("LINK")).error, Exists);
    EXPECT_FALSE(std::filesystem::exists(m_directory.file("TARGET")));
}

TEST_F(PosixHostFilesTest, CreatedFilesTakeTheUmask)
{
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
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_EQ(m_files.close(fd), None);
    }
}

TEST_F(PosixHostFilesTest, OpenFailuresGiveTheirHostError)
{
    m_directory.write("IN.CSV", "x");
    m_directory.makeDirectory("SUB");
    std::filesystem::create_symlink("LOOP.DAT", m_directory.file("LOOP.DAT"));
    struct Case {
        const char* name;
        HostFiles::Access access;
        HostError error;
    };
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
    EXPECT_EQ(m_files.close(-1), Other);
}

TEST_F(PosixHostFilesTest, LinksShareTheIdentityOfTheirFile)
{
    m_directory.write("IN.CSV", "x");
    m_directory.write("OTHER.CSV", "x");
    std::filesystem::create_hard_link(m_directory.file("IN.CSV"), m_directory.file("HARD"));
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
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(m_files.listDirectory(m_directory.path(), names), None);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.csv", "sub dir"}));

    EXPECT_EQ(m_files.listDirectory(m_directory.file("MISSING"), names), NotFound);
    EXPECT_EQ(m_files.listDirectory(m_directory.file("b.csv"), names), NotADirectory);
    EXPECT_TRUE(names.empty());
}

} // namespace
} // namespace tidemark
