// Signals that reach the program before a wait for input has begun: while it starts (sent before
// the program existed and held blocked until its handlers are in place), or right before a read.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <unistd.h>

#include "platform/PosixSignalSource.h"
#include "platform/PosixStandardStreams.h"
#include "platform/StopSignalled.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

constexpr std::string_view FirstPrompt = "Enter DELIMITED file name including extension ? ";

// Starts the program in a pseudo-terminal with `signal` pending from its first instruction on.
// With `inputPipe`, standard input is a pipe whose writing end the program itself keeps open, so
// that no byte and no end of input ever comes.
void startWithPendingSignal(PtyRun& run, int signal, bool inputPipe)
{
    run.startFunction([signal, inputPipe] {
        if (inputPipe) {
            int fds[2];
            if (::pipe(fds) != 0 || ::dup2(fds[0], 0) < 0)
                return 126;
        }
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        ::kill(::getpid(), signal);
        ::execl(TIDEMARK_EXE, TIDEMARK_EXE, static_cast<char*>(nullptr));
        return 127;
    });
}

TEST(EarlySignal, SigtermOrSighupDuringTheStartUpEndsTheProgramAtItsFirstPrompt)
{
    const struct {
        const char* name;
        int signal;
        bool inputPipe;
    } cases[] = {
        {"SIGTERM, keys from the terminal", SIGTERM, false},
        {"SIGTERM, standard input a pipe", SIGTERM, true},
        {"SIGHUP, standard input a pipe", SIGHUP, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory directory;
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        PtyRun run(options);
        startWithPendingSignal(run, c.signal, c.inputPipe);
        // Nothing is typed: only the signal can end the wait.
        PtyExit exit = run.waitExit();
        EXPECT_TRUE(exit.exited) << "still waiting at the prompt\n" << run.screen().text();
        EXPECT_EQ(exit.code, 128 + c.signal);
        EXPECT_TRUE(run.screen().contains(FirstPrompt)) << run.screen().text();
    }
}

TEST(EarlySignal, SigintDuringTheStartUpIsNoCtrlBreakAtTheFirstPrompt)
{
    test::TempDirectory directory;
    PtyRun::Options options;
    options.workingDirectory = directory.path();
    PtyRun run(options);
    startWithPendingSignal(run, SIGINT, false);
    ASSERT_TRUE(run.waitForCursor(17, 58)) << run.screen().text();

    // A resize wakes the key wait as the SIGINT did; neither is a key.
    run.send("IN");
    ASSERT_TRUE(run.waitForCursor(17, 60)) << run.screen().text();
    run.resize(24, 80);
    run.send(".CSV\r");
    EXPECT_TRUE(run.waitForCursor(19, 55)) << run.screen().text();
    EXPECT_FALSE(run.screen().contains("*Break*")) << run.screen().text();
    EXPECT_EQ(run.screen().trimmedRow(17), "         " + std::string(FirstPrompt) + "IN.CSV");

    run.kill(SIGTERM);
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 128 + SIGTERM);
}

TEST(EarlySignal, ASignalJustBeforeTheReadOfAPipeEndsTheWait)
{
    // In a child of its own: the handlers are the process's. Standard input is a pipe that stays
    // open and empty, so a read of it alone would never return.
    PtyRun run;
    run.startFunction([] {
        int fds[2];
        if (::pipe(fds) != 0 || ::dup2(fds[0], 0) < 0)
            return 126;
        PosixSignalSource signals;
        PosixStandardStreams streams(&signals);
        // Handled at once, before the read begins: the wait sees the wake-up all the same.
        ::raise(SIGINT);
        if (streams.readInputByte() != StandardStreams::Interrupted || !signals.takeInterrupt())
            return 1;
        // The wake-up was used up; bytes are read as before.
        if (::write(fds[1], "k", 1) != 1)
            return 126;
        if (streams.readInputByte() != 'k')
            return 2;
        // A stop request ends the wait for good, also one that came before it.
        ::raise(SIGTERM);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                streams.readInputByte();
                return 3;
            } catch (const StopSignalled& stop) {
                if (stop.signalNumber() != SIGTERM || signals.stopSignal() != SIGTERM)
                    return 4;
            }
        }
        return 0;
    });
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited) << "the read waited on past the signal";
    EXPECT_EQ(exit.code, 0);
}

} // namespace
} // namespace tidemark
