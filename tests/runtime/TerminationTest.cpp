#include "runtime/Termination.h"

#include "runtime/EndingReporter.h"

#include "conversion/FieldLayout.h"
#include "conversion/StepLocation.h"
#include "platform/PosixHostFiles.h"
#include "platform/Terminal.h"
#include "platform/twins/FaultyHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemorySignalSource.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "platform/twins/MemoryTerminal.h"
#include "runtime/Runtime.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/ProgramEnd.h"
#include "runtime/errors/RuntimeError.h"
#include "support/DriverRun.h"
#include "support/ForwardingHostFiles.h"
#include "support/RaisesError.h"
#include "support/RecordingDisplay.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::TempDirectory;

constexpr std::string_view PauseText = "Hit any key to return to system";

// In a terminal's script: a SIGTERM arrives during this read, which reports the interruption.
constexpr int StopHere = -100;

std::string rowText(const ScreenFrame& frame, int row)
{
    std::string text;
    for (int column = 1; column <= frame.columns; ++column)
        text += static_cast<char>(frame.cell(row, column));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A run-time context on the real file system behind a fault-injecting seam, with a terminal in
// memory that logs its reads and modes, standard streams in memory and a clock that only moves
// when waited on.
struct Harness {
    Harness(bool inputIsConsole, bool outputIsConsole, std::string input = "")
        : streams(std::move(input), inputIsConsole, outputIsConsole)
    {
        terminal.setCallLog(log);
    }

    // The terminal's read results in order: bytes, other results, or StopHere.
    void script(std::initializer_list<int> results)
    {
        for (int result : results) {
            if (result == StopHere) {
                terminal.queueAction([this] {
                    signals.requestStop(SIGTERM);
                    return Terminal::Interrupted;
                });
            } else if (result >= 0) {
                terminal.type(std::string(1, static_cast<char>(result)));
            } else {
                terminal.queueResult(result);
            }
        }
    }

    std::vector<std::string> log;
    TempDirectory directory;
    MemoryStandardStreams streams;
    PosixHostFiles posixFiles;
    FaultyHostFiles files{posixFiles};
    ManualClock clock;
    MemorySignalSource signals;
    MemoryTerminal terminal{clock};
    Runtime runtime{
        Runtime::Platform{&terminal, streams, files, clock, directory.path(), &signals}};

    // Opens OUT<number>.DAT as channel `number` and puts `bytes` into its buffer.
    void openOutput(int number, std::string_view bytes)
    {
        std::string name = "OUT" + std::to_string(number) + ".DAT";
        runtime.channels().openChannel(name, ChannelMode::Output, -1, number);
        for (char c : bytes)
            runtime.channels().findChannel(number)->writeByte(static_cast<std::uint8_t>(c));
    }
};

class TerminationTest : public ::testing::Test { };

TEST_F(TerminationTest, RunsItsStepsInOrderWithASecondReportAndOnePause)
{
    Harness h(true, true);
    test::RecordingDisplay display(h.log);
    h.runtime.screen().setDisplay(&display);
    h.files.failCall(FaultyHostFiles::Call::Write, 1, HostError::DiskFull);
    // Keys typed before the pause, the end of what was typed, the key that ends it, one more.
    h.script({'a', 'b', Terminal::TimedOut, 'k', 'z'});

    int status = runProgram(h.runtime, [&] {
        h.runtime.screen().clearScreen();
        h.openOutput(2, "some bytes");
        h.runtime.setLocation(0x0123);
        raiseError(ErrInputPastEnd);
    });

    EXPECT_EQ(status, ErrDiskFull);
    const std::vector<std::string> expected = {
        "begin", // the screen's first use
        "show", // the pause text on the display before the wait
        "raw mode",
        "read(0)@300", // after the delay, every key typed so far is dropped
        "read(0)@300", "read(0)@300",
        "read(-1)@300", // then one key
        "display restored", // restoreScreen
        "mode restored", // the terminal last
    };
    EXPECT_EQ(h.log, expected);
    EXPECT_EQ(h.terminal.pendingInputCount(), 1u);
    ASSERT_FALSE(display.frames.empty());
    const ScreenFrame& paused = display.frames.front();
    EXPECT_EQ(rowText(paused, 2), "Input past end of file in module TIDEMARK at address 0E3F:0123");
    EXPECT_EQ(rowText(paused, 3), "");
    EXPECT_EQ(rowText(paused, 4), "Disk full in module TIDEMARK at address 0E3F:0123");
    EXPECT_EQ(rowText(paused, 5), "");
    EXPECT_EQ(rowText(paused, 6), PauseText);
    // After the key the cursor stands at the start of the next row.
    EXPECT_EQ(display.frames.back().cursorRow, 7);
    EXPECT_EQ(display.frames.back().cursorColumn, 1);
    EXPECT_EQ(h.directory.read("OUT2.DAT"), "");
}

TEST_F(TerminationTest, NoPauseWhenEitherStandardStreamIsRedirected)
{
    const struct {
        const char* name;
        bool inputIsConsole;
        bool outputIsConsole;
    } cases[] = {
        {"input redirected", false, true},
        {"output redirected", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.inputIsConsole, c.outputIsConsole);
        h.script({'k'});
        int status = runProgram(h.runtime, [&] {
            h.runtime.setLocation(0x0102);
            raiseError(ErrFileNotFound);
        });
        EXPECT_EQ(status, ErrFileNotFound);
        EXPECT_EQ(
            h.streams.output(), std::string(ErrorReport::report(ErrFileNotFound, 0x0102).view()));
        EXPECT_EQ(h.log, std::vector<std::string>{"mode restored"});
        EXPECT_EQ(h.clock.nowMs(), 0u);
    }
}

TEST_F(TerminationTest, EndingsWithoutAPause)
{
    const struct {
        const char* name;
        std::function<void(Runtime&)> mainSequence;
        std::string output;
        int status;
    } cases[] = {
        {"normal end", [](Runtime& runtime) { runtime.endProgram(); }, "", 0},
        {"start-up failure",
            [](Runtime& runtime) {
                runtime.setLocation(0x0030);
                raiseError(0x9800);
            },
            "\r\nRequires DOS 2.10 or later\r\n", 255},
        {"stop signal", [](Runtime& runtime) { runtime.checkStopRequest(); }, "", 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(true, true);
        h.script({'k'});
        if (c.status == 128 + SIGTERM)
            h.signals.requestStop(SIGTERM);
        int status = runProgram(h.runtime, [&] { c.mainSequence(h.runtime); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(h.streams.output(), c.output);
        EXPECT_EQ(h.log, std::vector<std::string>{"mode restored"});
    }
}

TEST_F(TerminationTest, BreakAndUnknownFailuresPause)
{
    const struct {
        const char* name;
        std::function<void()> mainSequence;
        std::string output;
        int status;
    } cases[] = {
        {"Break", [] { throw ProgramEnd(CodeBreak); }, "", 130},
        {"out of memory", [] { throw std::bad_alloc(); },
            std::string(ErrorReport::report(ErrOutOfMemory, 0x0040).view()), ErrOutOfMemory},
        {"unknown exception", [] { throw 42; },
            std::string(ErrorReport::report(ErrInternalError, 0x0040).view()), ErrInternalError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(true, true);
        h.script({'k'});
        h.runtime.setLocation(0x0040);
        int status = runProgram(h.runtime, c.mainSequence);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(h.streams.output(), c.output + "\r\n" + std::string(PauseText) + "\r\n");
        EXPECT_EQ(h.terminal.pendingInputCount(), 0u);
    }
}

TEST_F(TerminationTest, AStopSignalEndsThePauseOtherSignalsDoNot)
{
    const struct {
        const char* name;
        std::initializer_list<int> script;
        int status;
        std::size_t unread;
    } cases[] = {
        {"SIGTERM while the key is awaited", {Terminal::TimedOut, StopHere, 'k'}, 128 + SIGTERM, 1},
        {"SIGTERM while typed keys are dropped", {'a', StopHere, 'k'}, 128 + SIGTERM, 1},
        {"another signal while the key is awaited",
            {Terminal::TimedOut, Terminal::Interrupted, 'k'}, ErrFileNotFound, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(true, true);
        h.script(c.script);
        int status = runProgram(h.runtime, [&] {
            h.runtime.setLocation(0x0102);
            raiseError(ErrFileNotFound);
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(h.terminal.pendingInputCount(), c.unread);
        EXPECT_EQ(h.streams.output(),
            std::string(ErrorReport::report(ErrFileNotFound, 0x0102).view()) + "\r\n"
                + std::string(PauseText) + "\r\n");
    }

    // Asked to stop before the pause: no pause at all.
    Harness h(true, true);
    h.script({'k'});
    h.signals.requestStop(SIGTERM);
    EXPECT_EQ(returnPause(h.runtime), SIGTERM);
    EXPECT_EQ(h.streams.output(), "");
    EXPECT_EQ(h.terminal.pendingInputCount(), 1u);
}

TEST_F(TerminationTest, ExitStatuses)
{
    const struct {
        std::uint16_t pendingCode;
        int signalNumber;
        int status;
    } cases[] = {
        {0, 0, 0},
        {ErrFileNotFound, 0, 53},
        {255, 0, 255},
        {CodeBreak, 0, 130},
        {CodeStringSpaceCorrupt, 0, 255},
        {CodeOutOfStackSpace, 0, 255},
        {0x9800, 0, 255},
        {CodeStartupOutOfMemory, 0, 255},
        {0, SIGTERM, 143},
        {0, SIGHUP, 129},
        {ErrInputPastEnd, SIGTERM, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pendingCode);
        ErrorState state;
        state.pendingCode = c.pendingCode;
        state.signalNumber = c.signalNumber;
        EXPECT_EQ(exitStatus(state), c.status);
    }
}

// A reporter that logs what the termination tells it, beside the terminal's and the display's
// calls, and what stood when it was told of an error.
class LoggingReporter final : public EndingReporter {
public:
    LoggingReporter(Runtime& runtime, std::vector<std::string>& log, int pauseSignal = -1)
        : m_runtime(runtime)
        , m_log(log)
        , m_pauseSignal(pauseSignal)
    {
    }

    void reportError(std::uint16_t code) override
    {
        const bool pending = m_runtime.errorState().pendingCode == code;
        const bool abandoned = m_runtime.statement().printChannel == nullptr;
        m_log.push_back("report " + std::to_string(code) + (pending ? "" : " not pending")
            + (abandoned ? "" : " in a statement"));
    }
    void closing() noexcept override { m_log.push_back("closing"); }
    int pause() override
    {
        if (m_pauseSignal < 0)
            return EndingReporter::pause();
        m_log.push_back("pause");
        return m_pauseSignal;
    }
    void ended() noexcept override { m_log.push_back("ended"); }

private:
    Runtime& m_runtime;
    std::vector<std::string>& m_log;
    int m_pauseSignal = -1;
};

TEST_F(TerminationTest, TheReporterIsToldEveryErrorAndDecidesThePause)
{
    struct Case {
        const char* name;
        int pauseSignal; // -1: the reporter does not pause
        std::vector<std::string> log;
        int status;
    };
    const Case cases[] = {
        // No pause although both streams are the console: the dialogue's would wait for a key.
        {"without a pause", -1,
            {"begin", "report 62", "closing", "report 61", "display restored", "mode restored",
                "ended"},
            ErrDiskFull},
        {"with a pause that a stop cut short", SIGTERM,
            {"begin", "report 62", "closing", "report 61", "pause", "display restored",
                "mode restored", "ended"},
            128 + SIGTERM},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Harness h(true, true);
        test::RecordingDisplay display(h.log);
        h.runtime.screen().setDisplay(&display);
        h.files.failCall(FaultyHostFiles::Call::Write, 1, HostError::DiskFull);
        LoggingReporter reporter(h.runtime, h.log, row.pauseSignal);

        int status = runProgram(
            h.runtime,
            [&] {
                h.runtime.screen().clearScreen();
                h.openOutput(2, "some bytes");
                h.runtime.statement().printChannel = h.runtime.channels().findChannel(2);
                raiseError(ErrInputPastEnd);
            },
            reporter);

        EXPECT_EQ(status, row.status);
        EXPECT_EQ(h.log, row.log);
        // The report is the reporter's: the dialogue's report line and pause text appear nowhere.
        EXPECT_EQ(h.streams.output(), "");
        const ScreenFrame& frame = h.runtime.screen().frame();
        for (int screenRow = 1; screenRow <= frame.rows; ++screenRow)
            EXPECT_EQ(rowText(frame, screenRow), "") << "row " << screenRow;
    }
}

TEST_F(TerminationTest, AFailedCloseReleasesItsChannelSoTheClosingGoesOn)
{
    Harness h(false, false);
    h.openOutput(1, "first");
    h.openOutput(2, "second");
    h.openOutput(3, "third");
    // Calls counted from here: channel 1's buffer cannot be written; channel 2's close fails
    // after its write.
    h.files.reset();
    h.files.failCall(FaultyHostFiles::Call::Write, 1, HostError::DiskFull);
    h.files.failCall(FaultyHostFiles::Call::Close, 2, HostError::InputOutput);

    ChannelTable& channels = h.runtime.channels();
    EXPECT_TRUE(raisesError(ErrDiskFull, [&] { channels.closeAll(); }));
    EXPECT_EQ(channels.findChannel(1), nullptr);
    ASSERT_NE(channels.findChannel(2), nullptr);
    EXPECT_TRUE(raisesError(ErrDeviceIoError, [&] { channels.closeAll(); }));
    EXPECT_EQ(channels.findChannel(2), nullptr);
    ASSERT_NE(channels.findChannel(3), nullptr);
    channels.closeAll();
    EXPECT_EQ(channels.findChannel(3), nullptr);
    // Every descriptor closed once: no channel met twice.
    EXPECT_EQ(h.files.callCount(FaultyHostFiles::Call::Close), 3);
    EXPECT_EQ(h.directory.read("OUT1.DAT"), "");
    EXPECT_EQ(h.directory.read("OUT2.DAT"), "second");
    EXPECT_EQ(h.directory.read("OUT3.DAT"), "third");
}

TEST_F(TerminationTest, EachFailedCloseGivesOneReportAtTheSamePlace)
{
    Harness h(false, false);
    int status = runProgram(h.runtime, [&] {
        h.openOutput(1, "first");
        h.openOutput(2, "second");
        h.files.reset();
        h.files.failCall(FaultyHostFiles::Call::Write, 1, HostError::DiskFull);
        h.files.failCall(FaultyHostFiles::Call::Close, 2, HostError::InputOutput);
        h.runtime.setLocation(stepLocation(DriverCall::EndProgram));
        h.runtime.endProgram();
    });
    EXPECT_EQ(status, ErrDeviceIoError);
    std::uint16_t place = stepLocation(DriverCall::EndProgram);
    EXPECT_EQ(h.streams.output(),
        std::string(ErrorReport::report(ErrDiskFull, place).view())
            + std::string(ErrorReport::report(ErrDeviceIoError, place).view()));
    EXPECT_EQ(h.files.callCount(FaultyHostFiles::Call::Close), 2);
}

// Host files whose reads give at most 110 bytes, and the second read of which brings a SIGTERM.
class SignalOnSecondRead final : public test::ForwardingHostFiles {
public:
    SignalOnSecondRead(HostFiles& host, MemorySignalSource& signals)
        : ForwardingHostFiles(host)
        , m_signals(signals)
    {
    }
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override
    {
        if (++m_reads == 2)
            m_signals.requestStop(SIGTERM);
        return m_host.read(fd, buffer.first(std::min<std::size_t>(buffer.size(), 110)));
    }

private:
    MemorySignalSource& m_signals;
    int m_reads = 0;
};

TEST_F(TerminationTest, StopSignalEndsTheConversionAfterTheRecordInProgress)
{
    // Twenty records of 20 bytes; the second read starts inside record 6.
    std::string input;
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        std::string number = std::to_string(1000 + i);
        input += number + ",b,c,d,e,f,g,h\r\n";
        const std::string fields[8] = {number, "b", "c", "d", "e", "f", "g", "h"};
        for (std::size_t slot = 0; slot < 8; ++slot) {
            std::string line = fields[slot];
            line.resize(FieldLayout::Widths[slot], ' ');
            expected += line + "\r\n";
        }
    }
    TempDirectory directory;
    directory.write("IN.CSV", input);
    PosixHostFiles posixFiles;
    MemorySignalSource signals;
    SignalOnSecondRead files(posixFiles, signals);

    test::DriverRun run
        = test::runDriver(files, directory.path(), "IN.CSV\rOUT\r", false, &signals);

    EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
    EXPECT_EQ(directory.read("OUT.DAT"), expected.substr(0, 6 * FieldLayout::RecordBytes));
    EXPECT_EQ(run.output.find(" in module "), std::string::npos);
}

} // namespace
} // namespace tidemark
