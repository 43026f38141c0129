// SIGTERM, SIGHUP and a closed terminal while the program waits for a host call that may never
// return: an input FIFO with no writer or with a writer that sends nothing more, an endless
// input, CON on a pipe that stays silent, an output FIFO with no reader. Each ends the program at
// once, and the output file holds only whole records.

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/FieldLayout.h"
#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using test::ProgramExit;
using test::ProgramProcess;
using test::TempDirectory;

// The program is gone this soon after the signal: it was woken, not timed out of anything.
constexpr int StopDeadlineMs = 500;

constexpr std::string_view FirstRecord = "a,b,c,d,e,f,g,h\r\n";
constexpr std::string_view SecondRecord = "i,j,k,l,m,n,o,p\r\n";
// Half of a third record: its fields are read, but it is never complete.
constexpr std::string_view PartRecord = "q,r,s,t";

std::string fixedRecord(std::string_view csv)
{
    std::string record;
    std::size_t slot = 0;
    for (char c : csv) {
        if (c == ',' || c == '\r' || c == '\n')
            continue;
        std::string line(1, c);
        line.resize(FieldLayout::Widths[slot++], ' ');
        record += line + "\r\n";
    }
    return record;
}

// Whether the process holds a descriptor on a file of this name.
bool holdsOpen(pid_t pid, std::string_view name)
{
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (!descriptors)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(descriptors)) {
        char target[4096];
        std::string link = folder + "/" + entry->d_name;
        ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length > 0
            && std::string_view(target, static_cast<std::size_t>(length)).ends_with(name))
            found = true;
    }
    ::closedir(descriptors);
    return found;
}

enum class Wait {
    FifoWithoutWriter,
    SilentWriter, // a writer that sent two records and a half, and then nothing
    EndlessInput,
    ConsoleOnSilentPipe,
    OutputFifoWithoutReader,
};

struct WaitCase {
    const char* name;
    Wait wait;
    const char* input; // the first answer
    const char* output; // the second answer
    std::size_t wholeRecords; // what the output file holds in the end
};

constexpr WaitCase WaitCases[] = {
    {"input FIFO with no writer", Wait::FifoWithoutWriter, "IN.FIF", "OUT", 0},
    {"input FIFO whose writer sends nothing more", Wait::SilentWriter, "IN.FIF", "OUT", 2},
    {"endless input", Wait::EndlessInput, "ZERO.DAT", "OUT", 0},
    {"CON on a silent pipe", Wait::ConsoleOnSilentPipe, "CON", "OUT", 0},
    {"output FIFO with no reader", Wait::OutputFifoWithoutReader, "IN.CSV", "FIFO", 0},
};

// The files of one case; the silent writer's end stays open as long as the fixture lives.
class WaitFixture {
public:
    WaitFixture(Wait wait)
    {
        m_directory.write("IN.CSV", std::string(FirstRecord) + std::string(SecondRecord));
        switch (wait) {
        case Wait::FifoWithoutWriter:
            ::mkfifo(m_directory.file("IN.FIF").c_str(), 0600);
            break;
        case Wait::SilentWriter: {
            ::mkfifo(m_directory.file("IN.FIF").c_str(), 0600);
            // Read and write: the open needs no partner, and the writer never goes away.
            m_writer = ::open(m_directory.file("IN.FIF").c_str(), O_RDWR | O_NONBLOCK);
            std::string sent
                = std::string(FirstRecord) + std::string(SecondRecord) + std::string(PartRecord);
            EXPECT_EQ(
                ::write(m_writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
            break;
        }
        case Wait::EndlessInput:
            EXPECT_EQ(::symlink("/dev/zero", m_directory.file("ZERO.DAT").c_str()), 0);
            break;
        case Wait::ConsoleOnSilentPipe:
            break;
        case Wait::OutputFifoWithoutReader:
            ::mkfifo(m_directory.file("FIFO.DAT").c_str(), 0600);
            break;
        }
    }
    ~WaitFixture()
    {
        if (m_writer >= 0)
            ::close(m_writer);
    }
    WaitFixture(const WaitFixture&) = delete;
    WaitFixture& operator=(const WaitFixture&) = delete;

    const TempDirectory& directory() const { return m_directory; }

    // Whether the program has come to the wait of the case.
    bool waiting(Wait wait, pid_t pid) const
    {
        switch (wait) {
        case Wait::EndlessInput:
            return m_directory.exists("OUT.DAT");
        case Wait::OutputFifoWithoutReader:
            return holdsOpen(pid, "/IN.CSV") && test::blockedInPoll(pid);
        default:
            return m_directory.exists("OUT.DAT") && test::blockedInPoll(pid);
        }
    }

    // What the output file holds: the whole records, and nothing of a partial one.
    void expectWholeRecords(const WaitCase& c) const
    {
        if (c.wait == Wait::OutputFifoWithoutReader)
            return;
        std::string expected;
        if (c.wholeRecords >= 1)
            expected += fixedRecord(FirstRecord);
        if (c.wholeRecords >= 2)
            expected += fixedRecord(SecondRecord);
        EXPECT_EQ(m_directory.read("OUT.DAT"), expected);
    }

private:
    TempDirectory m_directory;
    int m_writer = -1;
};

TEST(BlockedWait, StopSignalsEndTheWaitAtOnceWithWholeRecordsOnly)
{
    const struct {
        int signal;
    } signals[] = {{SIGTERM}, {SIGHUP}};
    for (const WaitCase& c : WaitCases) {
        for (const auto& s : signals) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(s.signal));
            WaitFixture fixture(c.wait);
            ProgramProcess::Options options;
            options.startDirectory = fixture.directory().path();
            options.input = std::string(c.input) + "\r" + c.output + "\r";
            // For CON: the pipe stays open and sends nothing after the answers.
            options.keepInputOpen = true;
            ProgramProcess process(options);
            ASSERT_TRUE(process.waitForOutput(std::string(c.output) + "\r\n")) << process.output();
            ASSERT_TRUE(process.waitFor([&] { return fixture.waiting(c.wait, process.pid()); }));
            process.kill(s.signal);
            ProgramExit exit = process.wait(StopDeadlineMs);
            EXPECT_TRUE(exit.exited) << "still waiting after the signal";
            EXPECT_EQ(exit.status(), 128 + s.signal);
            EXPECT_EQ(process.output().find(" in module "), std::string::npos) << process.output();
            fixture.expectWholeRecords(c);
        }
    }
}

TEST(BlockedWait, AClosedTerminalEndsTheWaitAtOnceWithWholeRecordsOnly)
{
    for (const WaitCase& c : WaitCases) {
        SCOPED_TRACE(c.name);
        WaitFixture fixture(c.wait);
        PtyRun::Options options;
        options.workingDirectory = fixture.directory().path();
        PtyRun run(options);
        run.start({TIDEMARK_EXE});
        ASSERT_TRUE(run.waitForText("? ")) << run.screen().text();
        run.send(std::string(c.input) + "\r");
        ASSERT_TRUE(run.waitForText("(without extension) ? ")) << run.screen().text();
        run.send(std::string(c.output) + "\r");
        ASSERT_TRUE(run.waitUntil([&] { return fixture.waiting(c.wait, run.pid()); }));
        run.hangUp();
        PtyExit exit = run.waitExit(StopDeadlineMs);
        EXPECT_TRUE(exit.exited) << "still waiting after the hang-up";
        EXPECT_EQ(exit.code, 128 + SIGHUP);
        fixture.expectWholeRecords(c);
    }
}

TEST(BlockedWait, APartnerThatComesLateIsWaitedFor)
{
    for (bool outputFifo : {false, true}) {
        SCOPED_TRACE(outputFifo ? "output FIFO, its reader comes late"
                                : "input FIFO, its writer comes late");
        TempDirectory directory;
        directory.write("IN.CSV", FirstRecord);
        std::string fifo = directory.file(outputFifo ? "FIFO.DAT" : "IN.FIF");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ProgramProcess::Options options;
        options.startDirectory = directory.path();
        options.input = outputFifo ? "IN.CSV\rFIFO\r" : "IN.FIF\rOUT\r";
        ProgramProcess process(options);
        // The test's own open waits for the program's.
        std::string received;
        if (outputFifo) {
            int reader = ::open(fifo.c_str(), O_RDONLY);
            char buffer[512];
            for (ssize_t count; (count = ::read(reader, buffer, sizeof buffer)) > 0;)
                received.append(buffer, static_cast<std::size_t>(count));
            ::close(reader);
        } else {
            int writer = ::open(fifo.c_str(), O_WRONLY);
            EXPECT_EQ(::write(writer, FirstRecord.data(), FirstRecord.size()),
                static_cast<ssize_t>(FirstRecord.size()));
            ::close(writer);
        }
        ProgramExit exit = process.wait();
        EXPECT_EQ(exit.status(), 0) << process.output();
        if (!outputFifo)
            received = directory.read("OUT.DAT");
        EXPECT_EQ(received, fixedRecord(FirstRecord));
    }
}

TEST(BlockedWait, StopSignalsEndThePauseDelayAtOnce)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDirectory directory;
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        PtyRun run(options);
        run.start({TIDEMARK_EXE});
        ASSERT_TRUE(run.waitForText("? ")) << run.screen().text();
        run.send("NOSUCH.CSV\rOUT\r");
        ASSERT_TRUE(run.waitForText("Hit any key to return to system")) << run.screen().text();
        ASSERT_TRUE(run.waitUntil([&] { return test::blockedInSleep(run.pid()); }));
        run.kill(signal);
        PtyExit exit = run.waitExit(StopDeadlineMs);
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, 128 + signal);
    }
}

TEST(BlockedWait, TheDisplayIsUpToDateWhileTheConversionWaits)
{
    // The conversion has read two records of a FIFO and waits for more.
    WaitFixture fixture(Wait::SilentWriter);
    PtyRun::Options options;
    options.workingDirectory = fixture.directory().path();
    PtyRun run(options);
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(run.waitForText("? ")) << run.screen().text();
    run.send("IN.FIF\r");
    ASSERT_TRUE(run.waitForText("(without extension) ? ")) << run.screen().text();
    run.send("OUT\r");
    ASSERT_TRUE(run.waitUntil([&] { return fixture.waiting(Wait::SilentWriter, run.pid()); }));
    EXPECT_TRUE(
        run.waitFor([](const VtermScreen& screen) { return !screen.cursorVisible(); }, 2000))
        << "the prompt seems to wait for a key";
    EXPECT_EQ(run.screen().cursorRow(), 20);
    EXPECT_EQ(run.screen().cursorColumn(), 1);
    run.kill(SIGTERM);
    EXPECT_EQ(run.waitExit().code, 128 + SIGTERM);
    EXPECT_TRUE(run.screen().cursorVisible());
}

} // namespace
} // namespace tidemark
