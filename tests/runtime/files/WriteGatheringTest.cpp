// One host write per 512-byte block against blocks gathered into larger host writes: under every
// fault of the output and every stop, the whole conversion leaves the same output file, the same
// report lines and the same exit status both ways.
//
// The output faults are those of a disk, keyed by the file offset that a write reaches, so that
// they hit the same block whichever way the blocks reach the host: a full disk or a file size
// limit (the host takes what fits, then refuses), a bad spot (a write that touches it fails, or
// takes the bytes before it), a cut or a close that fails. The stops come from the input side,
// read one byte per host read: a stop signal, a failing read or the end of the data at any byte
// of the input, so that many blocks wait for their hand-over when the stop comes. Then the same
// on the host's own files under file size limits and on a small tmpfs and a loop-mounted ext4
// that fill up.

#include "runtime/files/WriteGathering.h"
#include "cli/CommandLineFace.h"
#include "conversion/FieldLayout.h"
#include "platform/PosixHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryErrorStream.h"
#include "platform/twins/MemoryHostFiles.h"
#include "platform/twins/MemorySignalSource.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/FileChannel.h"
#include "support/DriverRun.h"
#include "support/ExpectedOutput.h"
#include "support/ForwardingHostFiles.h"
#include "support/PrivateMounts.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tidemark {
namespace {

using test::DriverOptions;
using test::DriverRun;
using test::runDriver;
using test::TempDirectory;

constexpr std::size_t Block = FileChannel::BufferSize;
constexpr std::size_t RecordBytes = FieldLayout::RecordBytes;
constexpr std::string_view Answers = "IN.CSV\rOUT\r";

// The ways to hand the blocks over: one host write each; two blocks a host write, so that the
// room fills up during the run; the program's own gathering, which holds the whole output here;
// and the two gatherings again with the host writes on the writer thread.
struct WriteMode {
    std::size_t blocks = 1;
    bool threaded = false;
};
const WriteMode WriteModes[] = {
    {1, false},
    {2, false},
    {WriteGathering::GatheredBlocks, false},
    {2, true},
    {WriteGathering::GatheredBlocks, true},
};

std::string nameOf(WriteMode mode)
{
    return std::to_string(mode.blocks) + " blocks a host write"
        + (mode.threaded ? " on the writer thread" : "");
}

DriverOptions optionsOf(WriteMode mode, SignalSource* signals = nullptr)
{
    return DriverOptions{
        .blocksPerHostWrite = mode.blocks, .writerThread = mode.threaded, .signals = signals};
}

// What a run leaves: its exit status, standard output (the prompts and every report line) and
// the output file.
struct Outcome {
    int exitStatus = -1;
    std::string output;
    std::string file;
    bool fileExists = false;

    bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& outcome)
{
    return "exit " + std::to_string(outcome.exitStatus) + ", " + std::to_string(outcome.file.size())
        + " bytes in OUT.DAT, output: " + outcome.output;
}

// The output's disk and the input's reads, as the test sets them.
struct Disturbance {
    // Output: the bytes from `badFrom` on cannot be written (SIZE_MAX: none). A write that
    // reaches them fails with `error`; with `takesWhatFits` it takes the bytes before them first
    // and returns that count, as a full disk or a file size limit does; with `error` None it
    // returns 0.
    std::size_t badFrom = SIZE_MAX;
    // The bad bytes end here: a write that starts at or after it succeeds again.
    std::size_t badUntil = SIZE_MAX;
    HostError error = HostError::DiskFull;
    bool takesWhatFits = true;
    HostError cutError = HostError::None; // the cut of the old content fails so
    HostError closeError = HostError::None; // the close of the output fails so
    // Input, read one byte per host read: before read `atRead` (from 1) a stop signal arrives,
    // or that read fails with `readError`.
    int atRead = 0;
    bool inputWaits = false; // the input says it is no regular file: a read of it may wait
    bool stopSignal = false;
    HostError readError = HostError::None;
};

class DisturbedHostFiles final : public test::ForwardingHostFiles {
public:
    DisturbedHostFiles(HostFiles& host, const Disturbance& disturbance, MemorySignalSource& signals)
        : ForwardingHostFiles(host)
        , m_disturbance(disturbance)
        , m_signals(signals)
    {
    }

    HostResult<int> open(const std::string& path, Access access) override
    {
        HostResult<int> opened = m_host.open(path, access);
        if (!opened.failed())
            m_offsets[opened.value] = access == Access::Write ? 0 : Reader;
        return opened;
    }
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override
    {
        if (m_offsets.count(fd) == 0 || m_offsets[fd] != Reader || buffer.empty())
            return m_host.read(fd, buffer);
        if (++m_reads == m_disturbance.atRead) {
            if (m_disturbance.stopSignal)
                m_signals.requestStop(SIGTERM);
            if (m_disturbance.readError != HostError::None)
                return {0, m_disturbance.readError};
        }
        return m_host.read(fd, buffer.first(1));
    }
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override
    {
        auto found = m_offsets.find(fd);
        if (found == m_offsets.end() || found->second == Reader)
            return m_host.write(fd, bytes);
        std::size_t& offset = found->second;
        std::size_t room = m_disturbance.badFrom > offset ? m_disturbance.badFrom - offset : 0;
        if (bytes.size() > room && offset < m_disturbance.badUntil) {
            if (!m_disturbance.takesWhatFits || room == 0)
                return {0, m_disturbance.error};
            bytes = bytes.first(room);
        }
        HostResult<std::size_t> written = m_host.write(fd, bytes);
        if (!written.failed())
            offset += written.value;
        return written;
    }
    HostError status(int fd, Status& status) override
    {
        HostError error = m_host.status(fd, status);
        auto found = m_offsets.find(fd);
        if (m_disturbance.inputWaits && found != m_offsets.end() && found->second == Reader)
            status.isRegularFile = false;
        return error;
    }
    HostError truncateHere(int fd) override
    {
        if (m_disturbance.cutError != HostError::None && isWriter(fd))
            return m_disturbance.cutError;
        return m_host.truncateHere(fd);
    }
    HostError close(int fd) override
    {
        bool writer = isWriter(fd);
        m_offsets.erase(fd);
        HostError result = m_host.close(fd);
        if (writer && m_disturbance.closeError != HostError::None)
            return m_disturbance.closeError;
        return result;
    }

private:
    static constexpr std::size_t Reader = SIZE_MAX;

    bool isWriter(int fd) const
    {
        auto found = m_offsets.find(fd);
        return found != m_offsets.end() && found->second != Reader;
    }

    const Disturbance& m_disturbance;
    MemorySignalSource& m_signals;
    std::map<int, std::size_t> m_offsets;
    int m_reads = 0;
};

// One run over `input`, with an old output file of 10 KB that the run must cut, on files in
// memory.
Outcome runWith(const std::string& input, const Disturbance& disturbance, WriteMode mode)
{
    MemoryHostFiles memory;
    memory.setFile("/mem/IN.CSV", input);
    memory.setFile("/mem/OUT.DAT", std::string(10240, 'o'));
    MemorySignalSource signals;
    DisturbedHostFiles disturbed(memory, disturbance, signals);
    DriverRun run = runDriver(disturbed, "/mem", Answers, optionsOf(mode, &signals));
    std::optional<std::string> file = memory.file("/mem/OUT.DAT");
    return {run.exitStatus, run.output, file.value_or(""), file.has_value()};
}

// Runs every way of handing over and expects the outcome of one host write per block from all.
Outcome expectSameEveryWay(const std::string& input, const Disturbance& disturbance)
{
    Outcome oneBlock = runWith(input, disturbance, {});
    for (WriteMode mode : WriteModes) {
        if (mode.blocks == 1)
            continue;
        Outcome gathered = runWith(input, disturbance, mode);
        EXPECT_EQ(gathered, oneBlock) << nameOf(mode) << ": " << describe(gathered)
                                      << "\none block a host write: " << describe(oneBlock);
    }
    return oneBlock;
}

struct OutputFault {
    const char* name;
    Disturbance disturbance;
};

// The output faults: nothing; a full disk or size limit at several sizes, some not a multiple
// of 512; a bad spot at the start of every block, refused or after the bytes before it; every
// write from a block on failing and the close too; a failing cut, a failing close.
std::vector<OutputFault> outputFaults(
    std::size_t outputBytes, const std::vector<std::size_t>& blocks)
{
    std::vector<OutputFault> faults = {{"no fault", {}}};
    for (std::size_t limit :
        {std::size_t{0}, std::size_t{1}, std::size_t{511}, std::size_t{700}, Block,
            std::size_t{1500}, 2 * Block, 3 * Block + 100, 53 * Block + 7, outputBytes - 1}) {
        {
            HostError error = HostError::DiskFull;
            faults.push_back(
                {"full at a size", {.badFrom = limit, .error = error, .takesWhatFits = true}});
        }
    }
    for (std::size_t block : blocks) {
        for (HostError error : {HostError::InputOutput, HostError::DiskFull, HostError::DeviceGone,
                 HostError::Other, HostError::None}) {
            for (bool takesWhatFits : {false, true}) {
                faults.push_back({"bad spot at a block",
                    {.badFrom = block * Block + (takesWhatFits ? 0 : 100),
                        .error = error,
                        .takesWhatFits = takesWhatFits}});
            }
        }
        faults.push_back({"one bad block, the host refuses",
            {.badFrom = block * Block,
                .badUntil = (block + 1) * Block,
                .error = HostError::InputOutput,
                .takesWhatFits = false}});
        faults.push_back({"every write fails from a block on, and the close",
            {.badFrom = block * Block,
                .error = HostError::InputOutput,
                .takesWhatFits = false,
                .closeError = HostError::InputOutput}});
    }
    faults.push_back({"the cut fails", {.cutError = HostError::InputOutput}});
    faults.push_back({"the close fails", {.closeError = HostError::InputOutput}});
    faults.push_back({"the close finds the disk full", {.closeError = HostError::DiskFull}});
    return faults;
}

std::string traceOf(const OutputFault& fault)
{
    const Disturbance& d = fault.disturbance;
    return std::string(fault.name) + ": bad from "
        + (d.badFrom == SIZE_MAX ? std::string("nowhere") : std::to_string(d.badFrom))
        + ", host error " + std::to_string(static_cast<int>(d.error))
        + (d.takesWhatFits ? ", takes what fits" : "") + ", cut error "
        + std::to_string(static_cast<int>(d.cutError)) + ", close error "
        + std::to_string(static_cast<int>(d.closeError));
}

TEST(WriteGathering, EveryOutputFaultLeavesTheSameFileReportAndStatus)
{
    // 34,200 output bytes: 66 whole blocks and 408 bytes. The write-outs of blocks 1 to 52 come
    // at prints of slot 8, the later ones at prints of slot 7, so that a report at the wrong
    // block's step shows.
    const std::string input = test::numberedRecords(200);
    const std::string ref = runWith(input, {}, {}).file;
    ASSERT_EQ(ref.size(), 200 * RecordBytes);
    const std::vector<std::size_t> blocks = {0, 1, 2, 3, 51, 52, 53, 54, 65, 66};
    for (const OutputFault& fault : outputFaults(ref.size(), blocks)) {
        SCOPED_TRACE(traceOf(fault));
        Outcome outcome = expectSameEveryWay(input, fault.disturbance);
        // Whatever the fault, the file holds a prefix of the unfaulted output, or the old
        // content when the cut failed.
        if (fault.disturbance.cutError == HostError::None) {
            EXPECT_EQ(outcome.file, ref.substr(0, outcome.file.size()));
        }
    }
}

// A stop signal, a failing read and the end of the data at bytes all over the input, with and
// without a fault of the output: the blocks that wait for their hand-over when the program stops
// reach the file, and a failure among them is the one reported, at the step that wrote it out.
TEST(WriteGathering, StopsAtEveryRecordWithEveryOutputFault)
{
    const std::string input = test::numberedRecords(13);
    const std::string ref = runWith(input, {}, {}).file;
    const std::size_t line = test::numberedRecords(1).size();
    // The first byte of every line, one in its middle and its last byte (the LF).
    std::vector<int> reads;
    for (std::size_t start = 0; start < input.size(); start += line) {
        for (std::size_t at : {start, start + line / 2, start + line - 1})
            reads.push_back(static_cast<int>(at) + 1);
    }
    reads.push_back(static_cast<int>(input.size()) + 1); // the read that finds the end
    std::vector<OutputFault> faults = {{"no fault", {}}};
    for (std::size_t limit : {std::size_t{700}, 2 * Block, 3 * Block + 100})
        faults.push_back({"full at a size", {.badFrom = limit, .error = HostError::DiskFull}});
    faults.push_back({"bad spot at block 3",
        {.badFrom = 2 * Block, .error = HostError::InputOutput, .takesWhatFits = false}});
    faults.push_back({"the close fails", {.closeError = HostError::InputOutput}});

    for (const OutputFault& fault : faults) {
        for (int read : reads) {
            for (bool stop : {true, false}) {
                Disturbance disturbance = fault.disturbance;
                disturbance.atRead = read;
                disturbance.stopSignal = stop;
                disturbance.readError = stop ? HostError::None : HostError::InputOutput;
                SCOPED_TRACE(traceOf(fault) + (stop ? "; stop signal" : "; failing read")
                    + " at read " + std::to_string(read));
                Outcome outcome = expectSameEveryWay(input, disturbance);
                // A stop that comes at the read which finds the end of the data comes after the
                // last record: the run ends normally.
                bool afterLast = read == static_cast<int>(input.size()) + 1;
                if (fault.disturbance.badFrom == SIZE_MAX
                    && fault.disturbance.closeError == HostError::None && !afterLast) {
                    // Whole records only: those read before the stop.
                    EXPECT_EQ(outcome.file.size() % RecordBytes, 0u);
                    EXPECT_EQ(outcome.file, ref.substr(0, outcome.file.size()));
                    EXPECT_EQ(outcome.exitStatus, stop ? 128 + SIGTERM : ErrDeviceIoError);
                }
            }
        }
    }
    // The data ends inside every record in turn (62), or after it.
    for (std::size_t cut = line / 2; cut <= input.size(); cut += line / 2) {
        for (const OutputFault& fault : faults) {
            SCOPED_TRACE(traceOf(fault) + "; input cut at " + std::to_string(cut));
            expectSameEveryWay(input.substr(0, cut), fault.disturbance);
        }
    }
}

// The command-line face with a full disk at 700 bytes: its failure is the output's, named as the
// output in the diagnostic, with its status. Met at the hand-over before a read that may wait
// (the input says it is no regular file), or at the stop that a signal asks for while all the
// blocks wait.
TEST(WriteGathering, CommandLineNamesTheOutputForAFailedHandOver)
{
    const std::string input = test::numberedRecords(13);
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "a stop signal in record 7" : "reads that may wait");
        TempDirectory dir;
        dir.write("IN.CSV", input);
        Disturbance disturbance{.badFrom = 700,
            .atRead = stop ? static_cast<int>(6 * test::numberedRecords(1).size() + 3) : 0,
            .inputWaits = !stop,
            .stopSignal = stop};
        PosixHostFiles posix;
        MemorySignalSource signals;
        DisturbedHostFiles disturbed(posix, disturbance, signals);
        MemoryStandardStreams streams("", false, false);
        ManualClock clock;
        MemoryErrorStream errors;
        const std::string in = dir.file("IN.CSV");
        const std::string out = dir.file("OUT.DAT");
        const std::string_view arguments[] = {"--no-progress", in, out};
        int status = CommandLineFace::run(
            CommandLineFace::Platform{streams, disturbed, clock, errors, &signals}, arguments);
        EXPECT_EQ(status, ErrDiskFull);
        EXPECT_EQ(errors.written(), "tidemark: " + out + ": Disk full\n");
        EXPECT_EQ(dir.read("OUT.DAT").size(), 700u);
    }
}

// Runs `body` in a child process, which sends back what it leaves; the child may change its
// limits and mounts without touching the test process.
Outcome inChild(const std::function<Outcome()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Outcome outcome = body();
        std::string message = std::to_string(outcome.exitStatus) + " "
            + std::to_string(outcome.output.size()) + " " + std::to_string(outcome.file.size())
            + " " + (outcome.fileExists ? "1" : "0") + "\n" + outcome.output + outcome.file;
        for (std::string_view rest = message; !rest.empty();) {
            ssize_t written = ::write(fds[1], rest.data(), rest.size());
            if (written <= 0)
                ::_exit(1);
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[65536];
    for (ssize_t count; (count = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(count));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome outcome;
    std::size_t outputSize = 0;
    std::size_t fileSize = 0;
    int exists = 0;
    std::size_t header = message.find('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || header == std::string::npos
        || std::sscanf(message.c_str(), "%d %zu %zu %d", &outcome.exitStatus, &outputSize,
               &fileSize, &exists)
            != 4
        || message.size() != header + 1 + outputSize + fileSize) {
        ADD_FAILURE() << "the child ended with status " << status;
        return {};
    }
    outcome.output = message.substr(header + 1, outputSize);
    outcome.file = message.substr(header + 1 + outputSize);
    outcome.fileExists = exists != 0;
    return outcome;
}

void writeFile(const std::string& path, std::string_view bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::string_view rest = bytes; fd >= 0 && !rest.empty();) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written <= 0)
            break;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (fd >= 0)
        ::close(fd);
}

std::optional<std::string> readFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    return bytes;
}

// A real run in `directory` on the host's own files; the output file is removed afterwards.
Outcome hostRun(const std::string& directory, WriteMode mode)
{
    PosixHostFiles posix;
    const std::string out = directory + "/OUT.DAT";
    DriverRun run = runDriver(posix, directory, Answers, optionsOf(mode));
    std::optional<std::string> file = readFile(out);
    ::unlink(out.c_str());
    return {run.exitStatus, run.output, file.value_or(""), file.has_value()};
}

// RLIMIT_FSIZE at sizes on and off the 512-byte edges: the host takes what fits, then refuses
// with EFBIG (SIGXFSZ is ignored, as the program ignores it).
TEST(WriteGathering, FileSizeLimitsLeaveTheSameFileEveryWay)
{
    TempDirectory dir;
    writeFile(dir.file("IN.CSV"), test::numberedRecords(13));
    for (rlim_t limit :
        {rlim_t{0}, rlim_t{700}, rlim_t{1024}, rlim_t{1500}, rlim_t{2048}, rlim_t{2222}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        std::vector<Outcome> outcomes;
        for (WriteMode mode : WriteModes) {
            outcomes.push_back(inChild([&] {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit fileSize{limit, limit};
                if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                    return Outcome{};
                return hostRun(dir.path(), mode);
            }));
        }
        EXPECT_EQ(outcomes[0].exitStatus, ErrDiskFull);
        EXPECT_EQ(outcomes[0].file.size(), static_cast<std::size_t>(limit));
        for (const Outcome& outcome : outcomes)
            EXPECT_EQ(outcome, outcomes[0]) << describe(outcome) << "\n" << describe(outcomes[0]);
    }
}

// Mounts a file system of its own on `directory` in a private mount namespace; false where that
// cannot be done (not root, no loop device, no mkfs).
bool mountPrivately(const std::string& directory, const std::string& kind, const std::string& image)
{
    if (!test::enterPrivateMounts())
        return false;
    if (kind == "tmpfs")
        return ::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") == 0;
    std::string command = "truncate -s 1M '" + image + "' && mkfs.ext4 -q -F -b 1024 -m 0 -N 16 '"
        + image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + directory
        + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Fills the file system of `directory` up to `free` bytes with a file that stays.
void fillUpTo(const std::string& directory, std::size_t free)
{
    struct statvfs info { };
    if (::statvfs(directory.c_str(), &info) != 0)
        return;
    std::size_t available = info.f_bavail * info.f_frsize;
    writeFile(directory + "/FILLER", std::string(available > free ? available - free : 0, 'f'));
    // The file system's delayed allocations are settled before the run, so that the space left
    // does not depend on when the host writes them back.
    if (int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// A disk that fills up, on a small tmpfs and on a loop-mounted ext4: both ways meet it at the
// same block and leave the same file.
TEST(WriteGathering, FullDisksLeaveTheSameFileEveryWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for its mounts";
    const std::string input = test::numberedRecords(60); // 10,260 output bytes
    bool withoutLoopDevice = false;
    for (const char* kind : {"tmpfs", "ext4"}) {
        for (std::size_t free : {std::size_t{0}, std::size_t{4096}, std::size_t{8192}}) {
            SCOPED_TRACE(std::string(kind) + " with " + std::to_string(free) + " bytes free");
            TempDirectory dir;
            std::string mountPoint = dir.file("disk");
            dir.makeDirectory("disk");
            std::vector<Outcome> outcomes;
            bool skipped = false;
            for (WriteMode mode : WriteModes) {
                Outcome outcome = inChild([&] {
                    if (!mountPrivately(mountPoint, kind, dir.file("fs.img")))
                        return Outcome{-2, "", "", false};
                    writeFile(mountPoint + "/IN.CSV", input);
                    fillUpTo(mountPoint, free);
                    return hostRun(mountPoint, mode);
                });
                if (outcome.exitStatus == -2) {
                    skipped = true;
                    break;
                }
                outcomes.push_back(outcome);
            }
            if (skipped) {
                if (std::string(kind) == "tmpfs")
                    ADD_FAILURE() << "root could not mount a tmpfs";
                withoutLoopDevice = true;
                continue;
            }
            EXPECT_EQ(outcomes[0].exitStatus, ErrDiskFull);
            for (const Outcome& outcome : outcomes)
                EXPECT_EQ(outcome, outcomes[0]) << describe(outcome) << "\n"
                                                << describe(outcomes[0]);
        }
    }
    if (withoutLoopDevice)
        GTEST_SKIP() << "no loop-mounted ext4 here; the tmpfs cases ran";
}

} // namespace
} // namespace tidemark
