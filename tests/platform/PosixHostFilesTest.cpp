#include "platform/PosixHostFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDirectory.h"

namespace tidemark {
namespace {

class PosixHostFilesTest : public ::testing::Test {
protected:
    void writeAll(int fd, std::string_view text)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        ASSERT_EQ(m_files.write(fd, {bytes, text.size()}), static_cast<long>(text.size()));
    }

    std::string readAll(int fd)
    {
        std::string text;
        std::uint8_t buffer[7];
        for (;;) {
            const long count = m_files.read(fd, buffer);
            EXPECT_GE(count, 0);
            if (count <= 0)
                return text;
            text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
        }
    }

    test::TempDirectory m_directory;
    PosixHostFiles m_files;
};

TEST_F(PosixHostFilesTest, OutputOpensWithoutCuttingUntilTruncated)
{
    m_directory.write("OUT.DAT", "old content");
    const int fd = m_files.open(m_directory.file("OUT.DAT"), HostFiles::Access::Write);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "old content");

    writeAll(fd, "NEW");
    EXPECT_EQ(m_directory.read("OUT.DAT"), "NEW content");
    ASSERT_EQ(m_files.truncateHere(fd), 0);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "NEW");
    EXPECT_EQ(m_files.close(fd), 0);
}

TEST_F(PosixHostFilesTest, TruncatingAtTheStartEmptiesTheFile)
{
    m_directory.write("OUT.DAT", "old content");
    const int fd = m_files.open(m_directory.file("OUT.DAT"), HostFiles::Access::Write);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(m_files.truncateHere(fd), 0);
    EXPECT_EQ(m_files.close(fd), 0);
    EXPECT_EQ(m_directory.read("OUT.DAT"), "");
}

TEST_F(PosixHostFilesTest, CreateMakesANewFileAndNeverReplacesOne)
{
    const int fd = m_files.create(m_directory.file("NEW.DAT"));
    ASSERT_GE(fd, 0);
    writeAll(fd, "abc");
    EXPECT_EQ(m_files.close(fd), 0);
    EXPECT_EQ(m_directory.read("NEW.DAT"), "abc");

    EXPECT_EQ(m_files.create(m_directory.file("NEW.DAT")), -EEXIST);
    EXPECT_EQ(m_directory.read("NEW.DAT"), "abc");

    // A link that leads nowhere is not followed to make its target.
    std::filesystem::create_symlink(m_directory.file("TARGET"), m_directory.file("LINK"));
    EXPECT_EQ(m_files.create(m_directory.file("LINK")), -EEXIST);
    EXPECT_FALSE(std::filesystem::exists(m_directory.file("TARGET")));
}

TEST_F(PosixHostFilesTest, CreatedFilesTakeTheUmask)
{
    const mode_t old = ::umask(027);
    const int fd = m_files.create(m_directory.file("NEW.DAT"));
    ::umask(old);
    ASSERT_GE(fd, 0);
    struct stat info { };
    ASSERT_EQ(::fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(m_files.close(fd), 0);
}

TEST_F(PosixHostFilesTest, ReadsBackWhatWasWritten)
{
    m_directory.write("IN.CSV", "one,two\r\nthree,four\r\n");
    const int fd = m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Read);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readAll(fd), "one,two\r\nthree,four\r\n");
    EXPECT_EQ(m_files.close(fd), 0);
}

TEST_F(PosixHostFilesTest, DescriptorsAreClosedOnExec)
{
    m_directory.write("IN.CSV", "x");
    const int input = m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Read);
    const int output = m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Write);
    const int created = m_files.create(m_directory.file("NEW.DAT"));
    for (int fd : {input, output, created}) {
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_EQ(m_files.close(fd), 0);
    }
}

TEST_F(PosixHostFilesTest, OpenFailuresGiveTheirErrno)
{
    m_directory.write("IN.CSV", "x");
    m_directory.makeDirectory("SUB");
    std::filesystem::create_symlink("LOOP.DAT", m_directory.file("LOOP.DAT"));
    struct Case {
        const char* name;
        HostFiles::Access access;
        int result;
    };
    const Case cases[] = {
        {"MISSING", HostFiles::Access::Read, -ENOENT},
        {"MISSING", HostFiles::Access::Write, -ENOENT},
        {"NODIR/X", HostFiles::Access::Read, -ENOENT},
        {"IN.CSV/X", HostFiles::Access::Read, -ENOTDIR},
        {"SUB", HostFiles::Access::Read, -EISDIR},
        {"SUB", HostFiles::Access::Write, -EISDIR},
        {"LOOP.DAT", HostFiles::Access::Write, -ELOOP},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_files.open(m_directory.file(row.name), row.access), row.result);
    }
    EXPECT_EQ(m_files.create(m_directory.file("NODIR/X")), -ENOENT);
    EXPECT_EQ(m_files.close(-1), -EBADF);
}

TEST_F(PosixHostFilesTest, LinksShareTheIdentityOfTheirFile)
{
    m_directory.write("IN.CSV", "x");
    m_directory.write("OTHER.CSV", "x");
    std::filesystem::create_hard_link(m_directory.file("IN.CSV"), m_directory.file("HARD"));
    std::filesystem::create_symlink("IN.CSV", m_directory.file("SOFT"));

    const int fd = m_files.open(m_directory.file("IN.CSV"), HostFiles::Access::Read);
    ASSERT_GE(fd, 0);
    HostFiles::Status open;
    ASSERT_EQ(m_files.status(fd, open), 0);
    EXPECT_EQ(m_files.close(fd), 0);
    EXPECT_FALSE(open.isDirectory);
    EXPECT_FALSE(open.isCharacterDevice);

    for (const char* name : {"IN.CSV", "HARD", "SOFT"}) {
        SCOPED_TRACE(name);
        HostFiles::Status linked;
        ASSERT_EQ(m_files.statusOfPath(m_directory.file(name), linked), 0);
        EXPECT_EQ(linked.device, open.device);
        EXPECT_EQ(linked.inode, open.inode);
    }
    HostFiles::Status other;
    ASSERT_EQ(m_files.statusOfPath(m_directory.file("OTHER.CSV"), other), 0);
    EXPECT_NE(other.inode, open.inode);
}

TEST_F(PosixHostFilesTest, StatusTellsDirectoriesAndCharacterDevices)
{
    HostFiles::Status status;
    ASSERT_EQ(m_files.statusOfPath(m_directory.path(), status), 0);
    EXPECT_TRUE(status.isDirectory);
    EXPECT_FALSE(status.isCharacterDevice);

    const int fd = m_files.open("/dev/null", HostFiles::Access::Write);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(m_files.status(fd, status), 0);
    EXPECT_TRUE(status.isCharacterDevice);
    EXPECT_FALSE(status.isDirectory);
    EXPECT_EQ(m_files.close(fd), 0);

    EXPECT_EQ(m_files.statusOfPath(m_directory.file("MISSING"), status), -ENOENT);
}

TEST_F(PosixHostFilesTest, ListsADirectoryWithoutDotEntries)
{
    m_directory.write("b.csv", "");
    m_directory.write("A.TXT", "");
    m_directory.makeDirectory("sub dir");
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(m_files.listDirectory(m_directory.path(), names), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.csv", "sub dir"}));

    EXPECT_EQ(m_files.listDirectory(m_directory.file("MISSING"), names), -ENOENT);
    EXPECT_EQ(m_files.listDirectory(m_directory.file("b.csv"), names), -ENOTDIR);
    EXPECT_TRUE(names.empty());
}

} // namespace
} // namespace tidemark
