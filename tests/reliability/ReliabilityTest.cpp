// The program under host faults, refusals and hostile input. Each case compares
// the output file with the output of an unfaulted run on the same input, byte for byte, and the
// report lines with the exact report of the error at the step in progress.

#include "conversion/FieldLayout.h"
#include "conversion/StepLocation.h"
#include "platform/PosixHostFiles.h"
#include "platform/twins/FaultyHostFiles.h"
#include "platform/twins/MemorySignalSource.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/FileChannel.h"
#include "support/DriverRun.h"
#include "support/ExpectedOutput.h"
#include "support/ForwardingHostFiles.h"
#include "support/ProgramProcess.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace tidemark {
namespace {

using test::countOf;
using test::expectReports;
using test::InModule;
using test::printCallOfOffset;
using test::records;
using test::reportLine;
using Call = FaultyHostFiles::Call;
using test::DriverRun;
using test::ProgramExit;
using test::ProgramProcess;
using test::runDriver;
using test::TempDirectory;

constexpr std::size_t Block = FileChannel::BufferSize;
constexpr std::size_t RecordBytes = FieldLayout::RecordBytes;
// The write-outs as the host sees them, one host write per 512-byte block.
const test::DriverOptions OneBlockPerWrite{.blocksPerHostWrite = 1};

const std::size_t LineLength = records(1).size();

// The output of an unfaulted run on `input`.
std::string reference(const std::string& input)
{
    TempDirectory dir;
    dir.write("IN.CSV", input);
    PosixHostFiles posix;
    EXPECT_EQ(runDriver(posix, dir.path(), "IN.CSV\rOUT\r").exitStatus, 0);
    return dir.read("OUT.DAT");
}

// The step that needs input byte `offset` first: the loop's end test at a line's start, else the
// read of the field that holds it (the line end belongs to the last field).
DriverCall readCallOfOffset(const std::string& input, std::size_t offset)
{
    std::size_t inLine = offset % LineLength;
    if (inLine == 0)
        return DriverCall::AtEnd;
    std::string_view line = std::string_view(input).substr(offset - inLine, inLine);
    return SlotReadCalls[countOf(line, ",")];
}

// A host file layer that runs a hook before chosen calls and passes every call on.
class HookedHostFiles final : public test::ForwardingHostFiles {
public:
    explicit HookedHostFiles(HostFiles& host)
        : ForwardingHostFiles(host)
    {
    }
    std::function<void(int readNumber)> beforeRead;
    std::function<void(int writeNumber)> beforeWrite;
    std::size_t bytesRead = 0;

    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override
    {
        if (beforeRead)
            beforeRead(++m_reads);
        const HostResult<std::size_t> read = m_host.read(fd, buffer);
        if (!read.failed())
            bytesRead += read.value;
        return read;
    }
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override
    {
        if (beforeWrite)
            beforeWrite(++m_writes);
        return m_host.write(fd, bytes);
    }

private:
    int m_reads = 0;
    int m_writes = 0;
};

// Write-out k of the output meets the fault: the run ends with its error at the print that
// filled the buffer (or at the END step for the last write-out, at the close), the file holds
// the k - 1 whole write-outs before it (and the bytes of a short write), each file is closed
// once, and after a full disk the channel is neither written nor closed again.
TEST(Reliability, WriteFaultAtEveryWriteOut)
{
    const std::string input = records(7); // 1197 output bytes: write-outs of 512, 512 and 173
    const std::string ref = reference(input);
    ASSERT_EQ(ref.size(), 7 * RecordBytes);
    const int writeOuts = static_cast<int>((ref.size() + Block - 1) / Block);
    const struct {
        const char* name;
        HostError error; // None: a short write of `shortCount` bytes
        std::size_t shortCount;
        bool fromThenOn; // every later write fails too, and so does the close of the output
        std::uint16_t code;
    } rows[] = {
        // The host's errno values behind each error are the platform's business.
        {"a full disk (ENOSPC, EDQUOT, EFBIG)", HostError::DiskFull, 0, false, ErrDiskFull},
        {"a short write", HostError::None, 100, false, ErrDiskFull},
        {"a write of nothing", HostError::None, 0, false, ErrDiskFull},
        {"an I/O error (EIO)", HostError::InputOutput, 0, false, ErrDeviceIoError},
        {"I/O errors from then on, the close too", HostError::InputOutput, 0, true,
            ErrDeviceIoError},
        {"a device gone (ENXIO, ENODEV)", HostError::DeviceGone, 0, false, ErrDiskNotReady},
        {"an error outside the table", HostError::Other, 0, false, ErrPathFileAccess},
    };
    for (const auto& row : rows) {
        for (int k = 1; k <= writeOuts; ++k) {
            SCOPED_TRACE(std::string(row.name) + " at write-out " + std::to_string(k));
            TempDirectory dir;
            dir.write("IN.CSV", input);
            dir.write("OUT.DAT", std::string(10240, 'o'));
            PosixHostFiles posix;
            FaultyHostFiles faulty(posix);
            auto repeat = row.fromThenOn ? FaultyHostFiles::Repeat::FromThenOn
                                         : FaultyHostFiles::Repeat::Once;
            if (row.error != HostError::None)
                faulty.failCall(Call::Write, k, row.error, repeat);
            else
                faulty.shortenCall(Call::Write, k, row.shortCount, repeat);
            // Close 1 is the input's, close 2 the output's.
            if (row.fromThenOn)
                faulty.failCall(Call::Close, 2, HostError::InputOutput);
            DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rOUT\r", OneBlockPerWrite);

            EXPECT_EQ(run.exitStatus, row.code);
            std::size_t kept = Block * static_cast<std::size_t>(k - 1) + row.shortCount;
            EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, kept));
            EXPECT_EQ(dir.read("IN.CSV"), input);
            bool atClose = k == writeOuts;
            DriverCall call = atClose ? DriverCall::EndProgram
                                      : printCallOfOffset(Block * static_cast<std::size_t>(k));
            std::string reports = reportLine(row.code, call);
            // A failed flush at the close ends that close; the host file is still released.
            if (row.fromThenOn && !atClose)
                reports += reportLine(ErrDeviceIoError, call);
            expectReports(run.output, reports);
            EXPECT_EQ(faulty.callCount(Call::Write), k);
            EXPECT_EQ(faulty.callCount(Call::Close), 2);
        }
    }
}

// The close of a complete output fails: reported at the END step, never retried; the file keeps
// every byte, whether it was there before or made by the run.
TEST(Reliability, CloseOfACompleteOutputFails)
{
    const std::string input = records(3);
    const std::string ref = reference(input);
    const struct {
        const char* name;
        HostError error;
        std::uint16_t code;
        bool existing; // the output is there before the run
        int closes; // of the run; the last is the output's (a new file's create has one more)
    } rows[] = {
        {"an I/O error over an existing file", HostError::InputOutput, ErrDeviceIoError, true, 2},
        {"a full disk over an existing file", HostError::DiskFull, ErrDiskFull, true, 2},
        {"an I/O error on a new file", HostError::InputOutput, ErrDeviceIoError, false, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory dir;
        dir.write("IN.CSV", input);
        if (row.existing)
            dir.write("OUT.DAT", "old");
        PosixHostFiles posix;
        FaultyHostFiles faulty(posix);
        faulty.failCall(Call::Close, row.closes, row.error);
        DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rOUT\r");
        EXPECT_EQ(run.exitStatus, row.code);
        EXPECT_EQ(dir.read("OUT.DAT"), ref);
        expectReports(run.output, reportLine(row.code, DriverCall::EndProgram));
        EXPECT_EQ(faulty.callCount(Call::Close), row.closes);
    }
}

// A full character device takes nothing: 57 at the first print of record 1, never a cut.
TEST(Reliability, FullCharacterDeviceAsTheOutput)
{
    TempDirectory dir;
    dir.write("IN.CSV", records(3));
    ASSERT_EQ(::symlink("/dev/full", dir.file("FULL.DAT").c_str()), 0);
    PosixHostFiles posix;
    FaultyHostFiles faulty(posix);
    DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rFULL\r");
    EXPECT_EQ(run.exitStatus, ErrDeviceIoError);
    expectReports(run.output, reportLine(ErrDeviceIoError, DriverCall::PrintSlot1));
    EXPECT_EQ(faulty.callCount(Call::Truncate), 0);
    EXPECT_EQ(faulty.callCount(Call::Write), 1);
}

// Read r of the input fails, or finds the file cut short at that point: the error of the read at
// the step that needed the byte, and every record read whole before it in the output file.
TEST(Reliability, ReadFaultAtEveryRead)
{
    const std::size_t count = 4000; // about 188,000 bytes: three full reads and a short one
    const std::string input = records(count);
    const std::string ref = reference(input);
    const std::size_t readSize = FileChannel::InputBufferSize;
    const int reads = static_cast<int>(input.size() / readSize) + 2; // the last one gives 0
    const struct {
        const char* name;
        HostError error; // None: the file shrinks to the bytes read so far
        std::uint16_t code;
    } rows[] = {
        {"EIO", HostError::InputOutput, ErrDeviceIoError},
        {"ENXIO", HostError::DeviceGone, ErrDiskNotReady},
        {"errno outside the table", HostError::Other, ErrPathFileAccess},
        {"input shrinks", HostError::None, ErrInputPastEnd},
    };
    for (const auto& row : rows) {
        for (int r = 1; r <= reads; ++r) {
            SCOPED_TRACE(std::string(row.name) + " at read " + std::to_string(r));
            TempDirectory dir;
            dir.write("IN.CSV", input);
            PosixHostFiles posix;
            FaultyHostFiles faulty(posix);
            HookedHostFiles hooked(faulty);
            std::size_t readBefore
                = std::min(readSize * static_cast<std::size_t>(r - 1), input.size());
            if (row.error != HostError::None) {
                faulty.failCall(Call::Read, r, row.error);
            } else {
                hooked.beforeRead = [&](int number) {
                    if (number == r) {
                        EXPECT_EQ(
                            ::truncate(dir.file("IN.CSV").c_str(), static_cast<off_t>(readBefore)),
                            0);
                    }
                };
            }
            DriverRun run = runDriver(hooked, dir.path(), "IN.CSV\rOUT\r");

            std::size_t whole = readBefore / LineLength;
            EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, whole * RecordBytes));
            bool atLineStart = readBefore % LineLength == 0;
            if (row.error == HostError::None && atLineStart) {
                // Cut at a record's end: the data simply ends there.
                EXPECT_EQ(run.exitStatus, 0);
                EXPECT_EQ(countOf(run.output, InModule), 0u);
                continue;
            }
            EXPECT_EQ(run.exitStatus, row.code);
            expectReports(run.output, reportLine(row.code, readCallOfOffset(input, readBefore)));
        }
    }
}

// A host that hands out one byte per read changes nothing.
TEST(Reliability, OneByteReadsGiveTheSameOutput)
{
    const std::string input = records(5);
    TempDirectory dir;
    dir.write("IN.CSV", input);
    PosixHostFiles posix;
    FaultyHostFiles faulty(posix);
    faulty.shortenCall(Call::Read, 1, 1, FaultyHostFiles::Repeat::FromThenOn);
    DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(dir.read("OUT.DAT"), reference(input));
    EXPECT_EQ(faulty.callCount(Call::Read), static_cast<int>(input.size()) + 1);
}

// The step at which block `index` (from 0) of an output of `size` bytes is written out: the print
// that brings the byte after it, or the END step for the last block, which goes at the close.
DriverCall writeOutCallOfBlock(std::size_t index, std::size_t size)
{
    const std::size_t after = Block * (index + 1);
    return after >= size ? DriverCall::EndProgram : printCallOfOffset(after);
}

// Host write n of gathered blocks fails once, or from then on: the blocks go again one host write
// each, and whether they pass or not the run ends with the host's error. The file holds whole
// blocks only, and the report names the step of the first block that is not in it.
TEST(Reliability, GatheredWriteFaultAtEveryHostWrite)
{
    const std::string input = records(40); // 6840 output bytes: 14 blocks
    const std::string ref = reference(input);
    const std::size_t blocks = (ref.size() + Block - 1) / Block;
    const struct {
        const char* name;
        HostError error;
        std::uint16_t code;
    } errors[] = {
        {"EIO", HostError::InputOutput, ErrDeviceIoError},
        {"ENOSPC", HostError::DiskFull, ErrDiskFull},
    };
    for (auto [gathered, threaded] :
        {std::pair{std::size_t{4}, false}, std::pair{WriteGathering::GatheredBlocks, false},
            std::pair{std::size_t{4}, true}, std::pair{WriteGathering::GatheredBlocks, true}}) {
        const int writes = static_cast<int>((blocks + gathered - 1) / gathered);
        for (const auto& error : errors) {
            for (auto repeat :
                {FaultyHostFiles::Repeat::Once, FaultyHostFiles::Repeat::FromThenOn}) {
                for (int n = 1; n <= writes; ++n) {
                    SCOPED_TRACE(std::string(error.name) + " at host write " + std::to_string(n)
                        + (repeat == FaultyHostFiles::Repeat::Once ? " once" : " and on") + ", "
                        + std::to_string(gathered) + " blocks a write"
                        + (threaded ? " on the writer thread" : ""));
                    TempDirectory dir;
                    dir.write("IN.CSV", input);
                    dir.write("OUT.DAT", std::string(20000, 'o'));
                    PosixHostFiles posix;
                    FaultyHostFiles faulty(posix);
                    faulty.failCall(Call::Write, n, error.error, repeat);
                    DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rOUT\r",
                        test::DriverOptions{
                            .blocksPerHostWrite = gathered, .writerThread = threaded});
                    EXPECT_EQ(run.exitStatus, error.code);
                    const std::size_t first = gathered * static_cast<std::size_t>(n - 1);
                    EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, Block * first));
                    expectReports(
                        run.output, reportLine(error.code, writeOutCallOfBlock(first, ref.size())));
                }
            }
        }
    }
}

// Host files on which the input has a bad spot: a read that reaches the byte at `badOffset`
// fails with EIO, as a damaged sector fails every read that touches it.
class BadSpotHostFiles final : public test::ForwardingHostFiles {
public:
    BadSpotHostFiles(HostFiles& host, std::size_t badOffset)
        : ForwardingHostFiles(host)
        , m_badOffset(badOffset)
    {
    }
    std::vector<std::size_t> readSizes;

    HostResult<int> open(const std::string& path, Access access) override
    {
        const HostResult<int> opened = m_host.open(path, access);
        if (!opened.failed() && access == Access::Read)
            m_offsets[opened.value] = 0;
        return opened;
    }
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override
    {
        const auto found = m_offsets.find(fd);
        if (found == m_offsets.end())
            return m_host.read(fd, buffer);
        readSizes.push_back(buffer.size());
        if (found->second <= m_badOffset && m_badOffset < found->second + buffer.size())
            return {.error = HostError::InputOutput};
        const HostResult<std::size_t> read = m_host.read(fd, buffer);
        if (!read.failed())
            found->second += read.value;
        return read;
    }

private:
    std::size_t m_badOffset = 0;
    std::map<int, std::size_t> m_offsets;
};

// A bad spot inside a large host read fails only its own block: the read is tried again one block
// a read from where it started, the records before the bad block reach the output, and the error
// comes at the step that needs the bad block.
TEST(Reliability, ABadBlockInsideALargeReadLeavesTheRecordsBeforeIt)
{
    const std::string input = records(3000); // about 141,000 bytes: three large reads
    const std::string ref = reference(input);
    const std::size_t readSize = FileChannel::InputBufferSize;
    for (std::size_t bad : {std::size_t{0}, std::size_t{700}, Block * 5 + 3, readSize - 1, readSize,
             readSize + Block * 40 + 100, 2 * readSize + 1, input.size() - 1}) {
        SCOPED_TRACE("bad byte at " + std::to_string(bad));
        TempDirectory dir;
        dir.write("IN.CSV", input);
        PosixHostFiles posix;
        BadSpotHostFiles spotted(posix, bad);
        DriverRun run = runDriver(spotted, dir.path(), "IN.CSV\rOUT\r");
        const std::size_t blockStart = bad / Block * Block;
        EXPECT_EQ(run.exitStatus, ErrDeviceIoError);
        EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, blockStart / LineLength * RecordBytes));
        expectReports(
            run.output, reportLine(ErrDeviceIoError, readCallOfOffset(input, blockStart)));
        // The large reads up to the failed one, then one block a read up to the bad one.
        const std::size_t large = bad / readSize + 1;
        ASSERT_GE(spotted.readSizes.size(), large);
        for (std::size_t i = 0; i < large; ++i)
            EXPECT_EQ(spotted.readSizes[i], readSize);
        EXPECT_EQ(spotted.readSizes.size(), large + (bad % readSize) / Block + 1);
    }
}

// A stop signal that arrives during write-out k ends the run after the record in print.
TEST(Reliability, StopSignalAtEveryWriteOut)
{
    const std::string input = records(12);
    const std::string ref = reference(input);
    const int writeOuts = static_cast<int>((ref.size() + Block - 1) / Block);
    for (int k = 1; k < writeOuts; ++k) {
        SCOPED_TRACE("write-out " + std::to_string(k));
        TempDirectory dir;
        dir.write("IN.CSV", input);
        PosixHostFiles posix;
        HookedHostFiles hooked(posix);
        MemorySignalSource signals;
        hooked.beforeWrite = [&](int number) {
            if (number == k)
                signals.requestStop(SIGTERM);
        };
        DriverRun run = runDriver(hooked, dir.path(), "IN.CSV\rOUT\r",
            test::DriverOptions{.blocksPerHostWrite = 1, .signals = &signals});
        EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
        std::size_t printed
            = (Block * static_cast<std::size_t>(k) + 1 + RecordBytes - 1) / RecordBytes;
        EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, printed * RecordBytes));
        EXPECT_EQ(countOf(run.output, InModule), 0u);
    }
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    return count == 0;
}

std::vector<std::string> namesIn(const TempDirectory& dir)
{
    std::vector<std::string> names;
    PosixHostFiles posix;
    posix.listDirectory(dir.path(), names);
    std::sort(names.begin(), names.end());
    return names;
}

struct FileState {
    std::string bytes;
    timespec modified{};
};

std::optional<FileState> fileState(const std::string& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    FileState state;
    if (S_ISREG(status.st_mode))
        readWholeFile(path, state.bytes);
    state.modified = status.st_mtim;
    return state;
}

void expectSameFile(const std::optional<FileState>& before, const std::string& path)
{
    std::optional<FileState> after = fileState(path);
    ASSERT_EQ(before.has_value(), after.has_value()) << path;
    if (!before)
        return;
    EXPECT_EQ(after->bytes, before->bytes) << path;
    EXPECT_EQ(after->modified.tv_sec, before->modified.tv_sec) << path;
    EXPECT_EQ(after->modified.tv_nsec, before->modified.tv_nsec) << path;
}

// Sets a file's times far into the past, so that any later change to it shows.
void ageFile(const std::string& path)
{
    timespec times[2] = {{946684800, 0}, {946684800, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// An open that fails touches nothing: the old output keeps its bytes and its time, the input
// stays as it was, no file is made; the error is the one of its host condition at that open.
// An output opened and then ended without a record is empty.
TEST(Reliability, OpenRefusalsTouchNothing)
{
    const std::string old(10240, 'o');
    const std::string one = records(1);
    const struct {
        const char* name;
        std::function<void(const TempDirectory&)> setUp;
        const char* answers;
        HostError failOpen; // the fault of the second open (the output's), or None
        int status;
        DriverCall call;
        std::optional<std::string> output = std::nullopt; // OUT.DAT afterwards; none: unchanged
    } rows[] = {
        {"input missing", nullptr, "MISSING.CSV\rOUT\r", HostError::None, 53,
            DriverCall::OpenInput},
        {"directory missing", nullptr, "NODIR\\IN.CSV\rOUT\r", HostError::None, 76,
            DriverCall::OpenInput},
        {"component is a file", nullptr, "IN.CSV\\X\rOUT\r", HostError::None, 76,
            DriverCall::OpenInput},
        {"input is a directory", [](const TempDirectory& d) { d.makeDirectory("SUB"); },
            "SUB\rOUT\r", HostError::None, 75, DriverCall::OpenInput},
        {"output is a directory", [](const TempDirectory& d) { d.makeDirectory("DIRO.DAT"); },
            "IN.CSV\rDIRO\r", HostError::None, 75, DriverCall::OpenOutput},
        {"output is the input in other case", nullptr, "x.dat\rx\r", HostError::None, 55,
            DriverCall::OpenOutput},
        {"output a symbolic link to the input", nullptr, "x.dat\rLINK\r", HostError::None, 55,
            DriverCall::OpenOutput},
        {"output a hard link to the input", nullptr, "X.DAT\rhard\r", HostError::None, 55,
            DriverCall::OpenOutput},
        {"output a symlink loop",
            [](const TempDirectory& d) { ::symlink("LOOP.DAT", d.file("LOOP.DAT").c_str()); },
            "IN.CSV\rLOOP\r", HostError::None, 64, DriverCall::OpenOutput},
        {"EMFILE at the output open", nullptr, "IN.CSV\rOUT\r", HostError::TooManyOpen, 67,
            DriverCall::OpenOutput},
        {"ENFILE at the output open", nullptr, "IN.CSV\rOUT\r", HostError::TooManyOpen, 67,
            DriverCall::OpenOutput},
        {"errno outside the table at the output open", nullptr, "IN.CSV\rOUT\r", HostError::Other,
            67, DriverCall::OpenOutput},
        {"ends with 62 in record 1", [](const TempDirectory& d) { d.write("BAD.CSV", "a,b"); },
            "BAD.CSV\rOUT\r", HostError::None, 62, DriverCall::ReadSlot3, std::string()},
        {"empty input", [](const TempDirectory& d) { d.write("EMPTY.CSV", ""); },
            "EMPTY.CSV\rOUT\r", HostError::None, 0, DriverCall::EndProgram, std::string()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory dir;
        dir.write("IN.CSV", one);
        dir.write("OUT.DAT", old);
        // The input under other names, for the rows whose output is the input.
        dir.write("X.DAT", one);
        ASSERT_EQ(::symlink("X.DAT", dir.file("LINK.DAT").c_str()), 0);
        ASSERT_EQ(::link(dir.file("X.DAT").c_str(), dir.file("HARD.DAT").c_str()), 0);
        if (row.setUp)
            row.setUp(dir);
        for (const char* name : {"OUT.DAT", "IN.CSV", "X.DAT"})
            ageFile(dir.file(name));
        auto outBefore = fileState(dir.file("OUT.DAT"));
        auto inBefore = fileState(dir.file("IN.CSV"));
        auto xBefore = fileState(dir.file("X.DAT"));
        std::vector<std::string> names = namesIn(dir);
        PosixHostFiles posix;
        FaultyHostFiles faulty(posix);
        if (row.failOpen != HostError::None)
            faulty.failCall(Call::Open, 2, row.failOpen);
        DriverRun run = runDriver(faulty, dir.path(), row.answers);
        EXPECT_EQ(run.exitStatus, row.status);
        if (row.status != 0)
            expectReports(run.output, reportLine(static_cast<std::uint16_t>(row.status), row.call));
        else
            EXPECT_EQ(countOf(run.output, InModule), 0u);
        expectSameFile(inBefore, dir.file("IN.CSV"));
        expectSameFile(xBefore, dir.file("X.DAT"));
        EXPECT_EQ(namesIn(dir), names);
        if (row.output)
            EXPECT_EQ(dir.read("OUT.DAT"), *row.output);
        else
            expectSameFile(outBefore, dir.file("OUT.DAT"));
    }
}

// The output is a program that is running.
TEST(Reliability, OutputThatIsARunningProgramGives70)
{
    TempDirectory dir;
    dir.write("IN.CSV", records(1));
    {
        std::string program;
        ASSERT_TRUE(readWholeFile("/bin/sleep", program));
        dir.write("RUN.DAT", program);
        ASSERT_EQ(::chmod(dir.file("RUN.DAT").c_str(), 0755), 0);
    }
    auto before = fileState(dir.file("RUN.DAT"));
    std::string path = dir.file("RUN.DAT");
    char* argv[] = {path.data(), const_cast<char*>("30"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    // The program's text is busy once it runs; before that a write open would still succeed.
    for (int i = 0; i < 2000; ++i) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 && errno == ETXTBSY)
            break;
        if (fd >= 0)
            ::close(fd);
        ::usleep(1000);
    }
    PosixHostFiles posix;
    DriverRun run = runDriver(posix, dir.path(), "IN.CSV\rRUN\r");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(run.exitStatus, ErrPermissionDenied);
    expectReports(run.output, reportLine(ErrPermissionDenied, DriverCall::OpenOutput));
    expectSameFile(before, dir.file("RUN.DAT"));
}

// Runs `body` in a child process and gives its exit status (128 + n for a death by signal n).
int inChild(const std::function<int()>& body)
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool dropFileCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[0].effective &= ~(1u << cap);
        data[0].permitted &= ~(1u << cap);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The refusals that hold for root: an input of mode 000 without the capabilities
// that pass over it, and an immutable output.
TEST(Reliability, RootProofRefusalsGive75AndTouchNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDirectory dir;
    dir.write("IN.CSV", records(1));
    dir.write("OUT.DAT", "old output");
    ageFile(dir.file("OUT.DAT"));
    auto outBefore = fileState(dir.file("OUT.DAT"));
    ASSERT_EQ(::chmod(dir.file("IN.CSV").c_str(), 0), 0);
    int status = inChild([&] {
        if (!dropFileCapabilities())
            return 254;
        PosixHostFiles posix;
        return runDriver(posix, dir.path(), "IN.CSV\rOUT\r").exitStatus;
    });
    ::chmod(dir.file("IN.CSV").c_str(), 0644);
    EXPECT_EQ(status, ErrPathFileAccess) << "an input of mode 000";
    expectSameFile(outBefore, dir.file("OUT.DAT"));

    // The immutable flag is undone however the test ends.
    struct Immutable {
        std::string path;
        bool set = false;
        explicit Immutable(std::string file)
            : path(std::move(file))
        {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            if (fd >= 0)
                ::close(fd);
        }
        ~Immutable()
        {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
    } immutable(dir.file("OUT.DAT"));
    if (!immutable.set)
        GTEST_SKIP() << "the file system has no immutable flag";
    PosixHostFiles posix;
    DriverRun run = runDriver(posix, dir.path(), "IN.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, ErrPathFileAccess) << "an immutable output";
    expectReports(run.output, reportLine(ErrPathFileAccess, DriverCall::OpenOutput));
    expectSameFile(outBefore, dir.file("OUT.DAT"));
}

// Every byte but 00h (dropped), 1Ah and the quote in a quoted field comes through
// unchanged, and so do high bytes, broken UTF-8 and a byte order mark in unquoted fields.
TEST(Reliability, EveryByteIsCopiedUnchanged)
{
    auto expected = [](const std::vector<std::string>& fields) {
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string line = fields[i];
            line.resize(FieldLayout::Widths[i % FieldLayout::SlotCount], ' ');
            out += line + "\r\n";
        }
        return out;
    };
    // Bytes 01h-FFh without 1Ah and 22h, in quoted fields of at most their slot's width.
    std::string bytes;
    for (int b = 1; b <= 0xFF; ++b) {
        if (b != 0x1A && b != 0x22)
            bytes += static_cast<char>(b);
    }
    std::vector<std::string> fields;
    std::string quoted;
    for (std::size_t at = 0, slot = 0; at < bytes.size() || slot % 8 != 0; ++slot) {
        std::string field = bytes.substr(
            std::min(at, bytes.size()), FieldLayout::Widths[slot % FieldLayout::SlotCount]);
        at += field.size();
        fields.push_back(field);
        // A 00h inside the quotes is dropped.
        std::string typed = field.size() > 1 ? field.substr(0, 1) + '\0' + field.substr(1) : field;
        quoted += (slot % 8 == 0 ? "" : ",") + ("\"" + typed + "\"");
        if (slot % 8 == 7)
            quoted += "\r\n";
    }
    // Unquoted fields of high bytes and broken UTF-8; the byte order mark starts field 1.
    const std::vector<std::string> raw = {"\xEF\xBB\xBF"
                                          "first",
        "\xC3\x28", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF8\xF9\xFA\xFB", "\xFC\xFD\xFE\xFF",
        "\xE9t\xE9"};
    std::string unquoted;
    for (std::size_t i = 0; i < raw.size(); ++i)
        unquoted += (i == 0 ? "" : ",") + raw[i];
    unquoted += "\r\n";
    const struct {
        const char* name;
        std::string input;
        std::string output;
    } rows[] = {
        {"quoted", quoted, expected(fields)},
        {"unquoted", unquoted, expected(raw)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory dir;
        dir.write("IN.CSV", row.input);
        PosixHostFiles posix;
        DriverRun run = runDriver(posix, dir.path(), "IN.CSV\rOUT\r");
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_TRUE(dir.read("OUT.DAT") == row.output);
    }
}

// A field of 1 GB (40,000 letters, then 00h bytes that the reader drops) is refused with 5
// once it passes 32,766 bytes, after one host read; a gigabyte of 00h is one empty field and
// then the end of the data within the record. Both files are sparse.
TEST(Reliability, GigabyteInputsEndEarlyOrInBoundedMemory)
{
    const struct {
        const char* name;
        std::string head;
        std::uint16_t code;
        DriverCall call;
        bool readsWholeFile;
    } rows[] = {
        {"1 GB field", std::string(40000, 'a'), ErrIllegalFunctionCall, DriverCall::ReadSlot1,
            false},
        {"1 GB of 00h", "", ErrInputPastEnd, DriverCall::ReadSlot2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory dir;
        dir.write("IN.CSV", row.head);
        ASSERT_EQ(::truncate(dir.file("IN.CSV").c_str(), off_t{1} << 30), 0);
        if (!row.readsWholeFile) {
            PosixHostFiles posix;
            HookedHostFiles hooked(posix);
            DriverRun run = runDriver(hooked, dir.path(), "IN.CSV\rOUT\r");
            EXPECT_EQ(run.exitStatus, row.code);
            expectReports(run.output, reportLine(row.code, row.call));
            EXPECT_LE(hooked.bytesRead, FileChannel::InputBufferSize);
            EXPECT_EQ(dir.read("OUT.DAT"), "");
            continue;
        }
        // The real program, for its peak memory.
        ProgramProcess::Options options;
        options.startDirectory = dir.path();
        options.input = "IN.CSV\rOUT\r";
        ProgramProcess process(options);
        ProgramExit exit = process.wait(110000);
        EXPECT_EQ(exit.status(), row.code);
        expectReports(process.output(), reportLine(row.code, row.call));
        EXPECT_EQ(dir.read("OUT.DAT"), "");
        EXPECT_LT(exit.maxResidentKb, 256 * 1024);
    }
}

// One 10 MB line of one-letter fields and no line end: 171 bytes for every eight fields.
TEST(Reliability, TenMegabyteLine)
{
    const std::size_t fields = 10 * 1024 * 1024 / 2; // a multiple of 8
    std::string input;
    input.reserve(2 * fields);
    for (std::size_t i = 0; i < fields; ++i)
        input += i == 0 ? "a" : ",a";
    std::string record;
    for (std::uint16_t width : FieldLayout::Widths)
        record += "a" + std::string(width - 1u, ' ') + "\r\n";
    TempDirectory dir;
    dir.write("IN.CSV", input);
    input.clear();
    PosixHostFiles posix;
    DriverRun run = runDriver(posix, dir.path(), "IN.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    std::string out = dir.read("OUT.DAT");
    ASSERT_EQ(out.size(), fields / 8 * RecordBytes);
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < out.size(); at += RecordBytes)
        wrong += out.compare(at, RecordBytes, record) != 0;
    EXPECT_EQ(wrong, 0u);
}

} // namespace
} // namespace tidemark
