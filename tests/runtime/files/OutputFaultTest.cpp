// The output file under host faults, in process: the whole conversion runs on a run-time whose
// host files fail or shorten a chosen write, or record every call on the output file.

#include "platform/PosixHostFiles.h"
#include "platform/twins/FaultyHostFiles.h"
#include "runtime/errors/RuntimeError.h"
#include "support/DriverRun.h"
#include "support/ForwardingHostFiles.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace tidemark {
namespace {

using test::DriverRun;
using test::runDriver;

// The write-outs as the host sees them, one host write per 512-byte block.
const test::DriverOptions OneBlockPerWrite{.blocksPerHostWrite = 1};

// Host files that pass everything on and write down the calls on descriptors opened for writing.
class RecordingHostFiles final : public test::ForwardingHostFiles {
public:
    explicit RecordingHostFiles(HostFiles& host)
        : ForwardingHostFiles(host)
    {
    }

    std::vector<std::string> calls;

    HostResult<int> open(const std::string& path, Access access) override
    {
        const HostResult<int> opened = m_host.open(path, access);
        if (!opened.failed() && access == Access::Write) {
            m_writers.insert(opened.value);
            calls.push_back("open");
        }
        return opened;
    }
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override
    {
        if (m_writers.count(fd))
            calls.push_back("write " + std::to_string(bytes.size()));
        return m_host.write(fd, bytes);
    }
    HostError truncateHere(int fd) override
    {
        if (m_writers.count(fd))
            calls.push_back("truncate");
        return m_host.truncateHere(fd);
    }
    HostError close(int fd) override
    {
        if (m_writers.erase(fd))
            calls.push_back("close");
        return m_host.close(fd);
    }

private:
    std::set<int> m_writers;
};

// Records of distinct text, 171 output bytes each.
std::string input(int records)
{
    std::string text;
    for (int r = 0; r < records; ++r) {
        std::string n = std::to_string(r);
        text += "name " + n + ",phone " + n + "," + n + ",street " + n + ",city,ST,job " + n
            + ",note " + n + "\r\n";
    }
    return text;
}

// The output of an unfaulted run.
std::string reference(const std::string& inputText)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", inputText);
    PosixHostFiles posix;
    EXPECT_EQ(runDriver(posix, dir.path(), "IN.CSV\rOUT\r").exitStatus, 0);
    return dir.read("OUT.DAT");
}

TEST(OutputFault, WriteOutsAre512BytesAfterOneCutAndTheLastAtClose)
{
    const std::string text = input(3);
    test::TempDirectory dir;
    dir.write("IN.CSV", text);
    dir.write("OUT.DAT", std::string(10000, 'o'));
    PosixHostFiles posix;
    RecordingHostFiles recording(posix);
    DriverRun run = runDriver(recording, dir.path(), "IN.CSV\rOUT\r", OneBlockPerWrite);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(dir.read("OUT.DAT").size(), 513u);
    const std::vector<std::string> expected = {"open", "truncate", "write 512", "write 1", "close"};
    EXPECT_EQ(recording.calls, expected);

    recording.calls.clear();
    dir.write("IN.CSV", input(12));
    run = runDriver(recording, dir.path(), "IN.CSV\rOUT\r", OneBlockPerWrite);
    EXPECT_EQ(run.exitStatus, 0);
    // 12 records are 2052 bytes: four whole write-outs and four bytes at close.
    const std::vector<std::string> twelve = {
        "open", "truncate", "write 512", "write 512", "write 512", "write 512", "write 4", "close"};
    EXPECT_EQ(recording.calls, twelve);

    // A new file, and an old one that is empty, have nothing to cut.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an empty old file" : "a new file");
        test::TempDirectory fresh;
        fresh.write("IN.CSV", text);
        if (existing)
            fresh.write("OUT.DAT", "");
        recording.calls.clear();
        EXPECT_EQ(
            runDriver(recording, fresh.path(), "IN.CSV\rOUT\r", OneBlockPerWrite).exitStatus, 0);
        const std::vector<std::string> uncut = {"open", "write 512", "write 1", "close"};
        EXPECT_EQ(recording.calls, uncut);
        EXPECT_EQ(fresh.read("OUT.DAT"), dir.read("OUT.DAT").substr(0, 513));
    }
}

// Every write-out in turn meets a full disk, as ENOSPC or as a short count: the run ends with 61,
// the file holds exactly what was written before, the channel is never written or closed again.
TEST(OutputFault, FullDiskAtEveryWriteOut)
{
    const std::string text = input(7); // 1197 bytes: write-outs of 512, 512 and 173
    const std::string ref = reference(text);
    ASSERT_EQ(ref.size(), 1197u);
    struct Fault {
        bool diskFull; // false: a short count
        std::size_t shortCount;
    };
    for (Fault fault : {Fault{true, 0}, Fault{false, 0}, Fault{false, 100}, Fault{false, 171}}) {
        for (int nth = 1; nth <= 3; ++nth) {
            SCOPED_TRACE(std::string(fault.diskFull ? "disk full" : "short ")
                + std::to_string(fault.shortCount) + " at write " + std::to_string(nth));
            test::TempDirectory dir;
            dir.write("IN.CSV", text);
            PosixHostFiles posix;
            FaultyHostFiles faulty(posix);
            if (fault.diskFull)
                faulty.failCall(FaultyHostFiles::Call::Write, nth, HostError::DiskFull);
            else
                faulty.shortenCall(FaultyHostFiles::Call::Write, nth, fault.shortCount);
            DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rOUT\r", OneBlockPerWrite);
            EXPECT_EQ(run.exitStatus, ErrDiskFull);
            std::size_t kept
                = 512 * static_cast<std::size_t>(nth - 1) + (fault.diskFull ? 0 : fault.shortCount);
            EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, kept));
            EXPECT_EQ(faulty.callCount(FaultyHostFiles::Call::Write), nth);
            // The input and the output, each closed once.
            EXPECT_EQ(faulty.callCount(FaultyHostFiles::Call::Close), 3); // with the create's
            EXPECT_NE(run.output.find("Disk full"), std::string::npos);
            EXPECT_EQ(run.output.find("Disk full"), run.output.rfind("Disk full"));
        }
    }
}

// Every host call of a run failed in turn: one numbered error or none, never a cut output file
// when an open fails, nothing left open.
TEST(OutputFault, EveryHostCallFailedInTurn)
{
    const std::string text = input(4);
    const std::string ref = reference(text);
    const std::string old(700, 'o');
    for (auto call :
        {FaultyHostFiles::Call::Open, FaultyHostFiles::Call::Create, FaultyHostFiles::Call::Read,
            FaultyHostFiles::Call::Write, FaultyHostFiles::Call::Close,
            FaultyHostFiles::Call::Truncate, FaultyHostFiles::Call::Status,
            FaultyHostFiles::Call::StatusOfPath, FaultyHostFiles::Call::ListDirectory}) {
        for (bool existing : {false, true}) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(call)) + " #"
                    + std::to_string(nth) + (existing ? " over an old file" : ""));
                test::TempDirectory dir;
                dir.write("IN.CSV", text);
                if (existing)
                    dir.write("OUT.DAT", old);
                PosixHostFiles posix;
                FaultyHostFiles faulty(posix);
                faulty.failCall(call, nth, HostError::InputOutput);
                DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rOUT\r");
                if (faulty.faultsMet() == 0) {
                    EXPECT_EQ(run.exitStatus, 0);
                    EXPECT_EQ(dir.read("OUT.DAT"), ref);
                    break;
                }
                EXPECT_NE(run.exitStatus, 0);
                std::string out = dir.read("OUT.DAT");
                // The old content goes only with the cut, and the cut only with a write-out;
                // when the cut fails, the bytes meant for the emptied file are given up.
                bool cut = faulty.callCount(FaultyHostFiles::Call::Truncate) > 0
                    && call != FaultyHostFiles::Call::Truncate;
                if (existing && !cut)
                    EXPECT_EQ(out, old);
                else
                    EXPECT_EQ(out, ref.substr(0, out.size()));
                ASSERT_LT(nth, 40);
            }
        }
    }
}

TEST(OutputFault, CharacterDeviceTakesOneByteAPrintAndNever1Ah)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", "a,b,c,d,e,f,g,h\r\n\x1A,more");
    ASSERT_EQ(::symlink("/dev/null", dir.file("DEV.DAT").c_str()), 0);
    PosixHostFiles posix;
    RecordingHostFiles recording(posix);
    DriverRun run = runDriver(recording, dir.path(), "IN.CSV\rDEV\r");
    EXPECT_EQ(run.exitStatus, 0);
    // One record (the 1Ah ends the input's data), each of its bytes in a host call of its own.
    std::size_t writes = 0;
    for (const std::string& call : recording.calls) {
        EXPECT_NE(call, "truncate");
        if (call.rfind("write", 0) == 0) {
            EXPECT_EQ(call, "write 1");
            ++writes;
        }
    }
    EXPECT_EQ(writes, 171u);
}

// The host had no room for a call of an open: 7 "Out of memory", never "File not found" for a
// file that is there; nothing is cut or left behind.
TEST(OutputFault, HostOutOfMemoryAtAnOpenGives7)
{
    using Call = FaultyHostFiles::Call;
    struct Case {
        const char* name;
        Call call;
        int nth;
        bool existing; // OUT.DAT exists before the run
    };
    const Case cases[] = {
        {"the open of the input", Call::Open, 1, false},
        {"the open of an existing output", Call::Open, 2, true},
        {"the create of a new output", Call::Create, 1, false},
        {"the open of the output just made", Call::Open, 2, false},
        {"the listing of the start directory", Call::ListDirectory, 1, false},
        {"the status of the input's name", Call::StatusOfPath, 1, false},
    };
    const std::string text = input(2);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::TempDirectory dir;
        dir.write("IN.CSV", text);
        if (row.existing)
            dir.write("OUT.DAT", "old");
        PosixHostFiles posix;
        FaultyHostFiles faulty(posix);
        faulty.failCall(row.call, row.nth, HostError::OutOfMemory);
        DriverRun run = runDriver(faulty, dir.path(), "IN.CSV\rOUT\r");
        EXPECT_EQ(faulty.faultsMet(), 1);
        EXPECT_EQ(run.exitStatus, ErrOutOfMemory);
        EXPECT_NE(run.output.find("Out of memory"), std::string::npos);
        EXPECT_EQ(dir.read("IN.CSV"), text);
        if (row.existing) {
            EXPECT_EQ(dir.read("OUT.DAT"), "old");
        }
    }
}

// Host files on which another process makes the output file just before this one's create.
class LosingCreate final : public test::ForwardingHostFiles {
public:
    explicit LosingCreate(HostFiles& host)
        : ForwardingHostFiles(host)
    {
    }

    HostResult<int> create(const std::string& path) override
    {
        const HostResult<int> other = m_host.create(path);
        EXPECT_FALSE(other.failed());
        const std::string_view bytes = "made by another run";
        m_host.write(
            other.value, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        m_host.close(other.value);
        return {.error = HostError::Exists};
    }
};

// A create that loses the race opens the file that now exists, as if it had been there.
TEST(OutputFault, ACreateThatLosesTheRaceOpensTheFileThatNowExists)
{
    const std::string text = input(3);
    test::TempDirectory dir;
    dir.write("IN.CSV", text);
    PosixHostFiles posix;
    LosingCreate losing(posix);
    DriverRun run = runDriver(losing, dir.path(), "IN.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output.find(" in module "), std::string::npos);
    EXPECT_EQ(dir.read("OUT.DAT"), reference(text));
}

} // namespace
} // namespace tidemark
