// Host faults injected into the real program's transfers by strace, in both faces: a failed write
// of the output (once, or from then on) never ends with 0 and leaves whole blocks only, and a
// failed read of the input leaves the records before the bad block converted.

#include "conversion/FieldLayout.h"
#include "conversion/StepLocation.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/FileChannel.h"
#include "runtime/files/WriteGathering.h"
#include "support/CommandRun.h"
#include "support/ExpectedOutput.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;
using test::countOf;
using test::printCallOfOffset;
using test::records;
using test::TempDirectory;

constexpr std::size_t Block = FileChannel::BufferSize;
constexpr std::size_t RecordBytes = FieldLayout::RecordBytes;
constexpr std::size_t HostWriteBytes = WriteGathering::GatheredBlocks * Block;
constexpr std::size_t ThreadedWriteBytes = WriteGathering::ThreadedBlocks * Block;

// Whether the program may run on more than one processor here, and so start its writer thread.
bool severalProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

// The absolute path of strace, or empty.
std::string stracePath()
{
    FILE* found = ::popen("command -v strace 2>/dev/null", "r");
    if (!found)
        return {};
    char line[512] = {};
    std::string path = std::fgets(line, sizeof line, found) ? line : "";
    ::pclose(found);
    while (!path.empty() && path.back() == '\n')
        path.pop_back();
    return path;
}

enum class Face { Dialogue, CommandLine };

struct Injection {
    std::string call; // read or write
    std::string path; // the file whose calls are faulted
    std::string action; // error=...:when=...
};

// One run of the conversion of IN.CSV into OUT.DAT in `face`, under `injection` (none when its
// call is empty); `oneProcessor`: on one processor only, where the program has no writer thread.
CommandResult convert(const std::string& strace, const TempDirectory& dir, Face face,
    const Injection& injection = {}, bool oneProcessor = false)
{
    CommandRun::Options options;
    options.directory = dir.path();
    if (face == Face::Dialogue)
        options.input = "IN.CSV\rOUT\r";
    else
        options.arguments = {"IN.CSV", "OUT.DAT"};
    if (oneProcessor)
        options.wrapper = {"/usr/bin/taskset", "-c", "0"};
    if (!injection.call.empty()) {
        for (std::string part : {strace, std::string("-f"), std::string("-qq"), std::string("-o"),
                 std::string("/dev/null"), std::string("-P"), injection.path, std::string("-e"),
                 "inject=" + injection.call + ":" + injection.action})
            options.wrapper.push_back(part);
    }
    return test::runCommand(options);
}

// The step at which the block that starts at output byte `offset` is written out: when the byte
// after it arrives, or at the END step for the last one.
DriverCall writeOutCallOfBlockAt(std::size_t offset, std::size_t size)
{
    return offset + Block >= size ? DriverCall::EndProgram : printCallOfOffset(offset + Block);
}

class TransferFaultProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strace = stracePath();
        if (m_strace.empty())
            GTEST_SKIP() << "strace is not installed";
        TempDirectory probe;
        probe.write("IN.CSV", records(1));
        if (convert(m_strace, probe, Face::CommandLine,
                {"write", probe.file("OUT.DAT"), "error=EIO:when=99"})
                .status
            != 0)
            GTEST_SKIP() << "the program cannot be traced here";
    }

    std::string m_strace;
};

// EIO or ENOSPC at host write n of the output, once or from then on: the run ends with the
// host's error, the file holds whole blocks of the expected output and nothing after them, and
// the dialogue's report names the step of the first block that is not in the file.
TEST_F(TransferFaultProgram, AFailedWriteOfTheOutputEndsTheRunWithWholeBlocks)
{
    // 2,052,000 output bytes: 16 host writes, or 4 on the writer thread.
    const std::string input = records(12000);
    TempDirectory reference;
    reference.write("IN.CSV", input);
    ASSERT_EQ(convert(m_strace, reference, Face::CommandLine).status, 0);
    const std::string ref = reference.read("OUT.DAT");
    ASSERT_EQ((ref.size() + HostWriteBytes - 1) / HostWriteBytes, 16u);
    const struct {
        const char* error;
        std::uint16_t code;
        const char* text;
    } errors[] = {
        {"EIO", ErrDeviceIoError, "Device I/O error"},
        {"ENOSPC", ErrDiskFull, "Disk full"},
        // A write that would have to wait is no lock: the I/O error rule of a file.
        {"EAGAIN", ErrPathFileAccess, "Path/File access error"},
    };
    // With several processors the host writes go on the writer thread; on one there is none.
    for (bool oneProcessor : {false, true}) {
        // The writer thread writes larger rooms of blocks.
        const std::size_t perWrite
            = severalProcessors() && !oneProcessor ? ThreadedWriteBytes : HostWriteBytes;
        const std::size_t writes = (ref.size() + perWrite - 1) / perWrite;
        for (Face face : {Face::Dialogue, Face::CommandLine}) {
            for (const auto& error : errors) {
                for (const char* repeat : {"", "+"}) {
                    for (std::size_t n :
                        {std::size_t{1}, std::size_t{2}, std::size_t{3}, writes / 2}) {
                        const std::string when = "when=" + std::to_string(n) + repeat;
                        SCOPED_TRACE(
                            std::string(face == Face::Dialogue ? "dialogue, " : "command line, ")
                            + error.error + " " + when + (oneProcessor ? ", one processor" : ""));
                        TempDirectory dir;
                        dir.write("IN.CSV", input);
                        const CommandResult run = convert(m_strace, dir, face,
                            {"write", dir.file("OUT.DAT"),
                                std::string("error=") + error.error + ":" + when},
                            oneProcessor);
                        EXPECT_EQ(run.status, error.code);
                        const std::string file = dir.read("OUT.DAT");
                        EXPECT_EQ(file.size() % Block, 0u);
                        EXPECT_LT(file.size(), ref.size());
                        EXPECT_EQ(file, ref.substr(0, file.size()));
                        // The blocks of the host writes before the failed one.
                        EXPECT_EQ(file.size(), perWrite * (n - 1));
                        if (face == Face::Dialogue) {
                            const std::string report = test::reportLine(
                                error.code, writeOutCallOfBlockAt(file.size(), ref.size()));
                            EXPECT_EQ(countOf(run.output, " in module "), 1u) << run.output;
                            EXPECT_NE(run.output.find(report), std::string::npos) << run.output;
                        } else {
                            EXPECT_EQ(
                                run.errors, std::string("tidemark: OUT.DAT: ") + error.text + "\n");
                        }
                    }
                }
            }
        }
    }
}

// EIO at a host read of the input: at the second read of a five-record input (its end, after one
// read took it all), at a middle read of a large input, and at a bad block inside that read, which
// the read one block at a time meets after the blocks before it.
TEST_F(TransferFaultProgram, AFailedReadOfTheInputLeavesTheRecordsBeforeTheBadBlock)
{
    const std::string small = records(5);
    const std::string large = records(10000); // 470,000 bytes: eight host reads
    const std::size_t readBytes = FileChannel::InputBufferSize;
    const std::size_t line = records(1).size();
    const struct {
        const char* name;
        const std::string& input;
        std::string when;
        std::size_t badOffset; // the input byte whose block fails
    } cases[] = {
        {"five records, read 2", small, "when=2", small.size()},
        {"a large input, read 4", large, "when=4", 3 * readBytes},
        // Read 4 fails; the retry reads blocks one by one, and its sixth block fails too.
        {"a large input, a bad block in read 4", large, "when=4..10+6", 3 * readBytes + 5 * Block},
    };
    for (Face face : {Face::Dialogue, Face::CommandLine}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(
                std::string(face == Face::Dialogue ? "dialogue, " : "command line, ") + row.name);
            TempDirectory reference;
            reference.write("IN.CSV", row.input);
            ASSERT_EQ(convert(m_strace, reference, Face::CommandLine).status, 0);
            const std::string ref = reference.read("OUT.DAT");

            TempDirectory dir;
            dir.write("IN.CSV", row.input);
            const CommandResult run = convert(
                m_strace, dir, face, {"read", dir.file("IN.CSV"), "error=EIO:" + row.when});
            EXPECT_EQ(run.status, ErrDeviceIoError);
            const std::size_t whole = row.badOffset / line;
            EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, whole * RecordBytes));
            if (face == Face::Dialogue) {
                // The step that needs the bad block's first byte: here a record's start, the
                // loop's end test, or the read of the field that holds it.
                const std::size_t inLine = row.badOffset % line;
                DriverCall call = DriverCall::AtEnd;
                if (inLine != 0) {
                    const std::string_view start
                        = std::string_view(row.input).substr(row.badOffset - inLine, inLine);
                    call = SlotReadCalls[countOf(start, ",")];
                }
                EXPECT_NE(
                    run.output.find(test::reportLine(ErrDeviceIoError, call)), std::string::npos)
                    << run.output;
            } else {
                EXPECT_EQ(run.errors, "tidemark: IN.CSV: Device I/O error\n");
            }
        }
    }
}

// The host writes go to a second thread only where the program may run on a second processor:
// on one (taskset) the program starts no thread, and the output is the same either way.
TEST_F(TransferFaultProgram, AWriterThreadOnlyWithASecondProcessor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    const bool several = CPU_COUNT(&set) > 1;
    const std::string input = records(9000); // 1,539,000 output bytes: three threaded writes
    std::string first;
    for (bool oneProcessor : {false, true}) {
        SCOPED_TRACE(oneProcessor ? "one processor" : "every processor");
        TempDirectory dir;
        dir.write("IN.CSV", input);
        CommandRun::Options options;
        options.directory = dir.path();
        options.arguments = {"IN.CSV", "OUT.DAT"};
        if (oneProcessor)
            options.wrapper = {"/usr/bin/taskset", "-c", "0"};
        for (std::string part : {m_strace, std::string("-f"), std::string("-qq"), std::string("-o"),
                 dir.file("threads.log"), std::string("-e"), std::string("trace=clone,clone3")})
            options.wrapper.push_back(part);
        ASSERT_EQ(test::runCommand(options).status, 0);
        EXPECT_EQ(countOf(dir.read("threads.log"), "clone"), several && !oneProcessor ? 1u : 0u)
            << dir.read("threads.log");
        if (first.empty())
            first = dir.read("OUT.DAT");
        EXPECT_EQ(dir.read("OUT.DAT"), first);
    }
}

} // namespace
} // namespace tidemark
