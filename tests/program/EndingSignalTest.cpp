// Every signal whose default action ends the process, sent to the real program in a
// pseudo-terminal while a question waits and while the conversion waits for its input: the
// terminal gets its modes and its cursor back, and the program ends by that same signal (SIGTERM
// and SIGHUP through the termination, with 128 + the signal's number).

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"
#include "support/TerminalModes.h"

namespace tidemark {
namespace {

constexpr int EndingSignals[]
    = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGPWR,
        SIGSTKFLT, SIGIO, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM, SIGHUP};

// Starts the program without core dumps, which would only slow the test down.
void startWithoutCore(PtyRun& run)
{
    run.startFunction([] {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::execl(TIDEMARK_EXE, TIDEMARK_EXE, static_cast<char*>(nullptr));
        return 127;
    });
}

void expectEndedBy(PtyRun& run, int signal)
{
    PtyExit exit = run.waitExit();
    if (signal == SIGTERM || signal == SIGHUP) {
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, 128 + signal);
    } else {
        EXPECT_FALSE(exit.exited) << "exit code " << exit.code;
        EXPECT_EQ(exit.signal, signal);
    }
    expectModesAsBefore(run);
    EXPECT_TRUE(run.screen().cursorVisible());
    EXPECT_EQ(run.screen().cursorShape(), VtermScreen::ShapeBlock);
}

TEST(EndingSignal, AtAPromptTheTerminalIsPutBackAndTheSignalEndsTheProgram)
{
    for (int signal : EndingSignals) {
        SCOPED_TRACE(strsignal(signal));
        test::TempDirectory directory;
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        PtyRun run(options);
        startWithoutCore(run);
        ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
        // The editor's cursor shows, in its overwrite shape.
        ASSERT_TRUE(run.waitFor([](const VtermScreen& s) { return s.cursorVisible(); }));
        run.kill(signal);
        expectEndedBy(run, signal);
    }
}

TEST(EndingSignal, DuringTheConversionTheTerminalIsPutBackAndTheSignalEndsTheProgram)
{
    for (int signal : EndingSignals) {
        SCOPED_TRACE(strsignal(signal));
        test::TempDirectory directory;
        // The conversion reads a FIFO that sends nothing: it is under way, the cursor hidden.
        ASSERT_EQ(::mkfifo(directory.file("IN.FIF").c_str(), 0600), 0);
        int writer = ::open(directory.file("IN.FIF").c_str(), O_RDWR | O_NONBLOCK);
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        PtyRun run(options);
        startWithoutCore(run);
        ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
        run.send("IN.FIF\r");
        ASSERT_TRUE(run.waitForText("(without extension) ? ")) << run.screen().text();
        run.send("OUT\r");
        ASSERT_TRUE(run.waitUntil(
            [&] { return directory.exists("OUT.DAT") && test::blockedInPoll(run.pid()); }));
        run.kill(signal);
        expectEndedBy(run, signal);
        ::close(writer);
    }
}

} // namespace
} // namespace tidemark
