/*
 * Checks how signals become flags to be taken, waits that end early and stops that are thrown.
 * Each test hands a body to inChild, which forks, runs it with signal handling of its own and
 * brings its verdict back through a pipe. An empty verdict means that the checks held; where the
 * child is meant to die, the text names the signal that ended it. Most bodies build a
 * PosixSignalSource first and raise a signal after that, since its handlers must be in place by
 * then.
 */
#include "platform/PosixSignalSource.h"

#include "platform/StopSignalled.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <span>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tidemark {
namespace {

// The handlers keep their state in the process, so each case runs in a child of its own: it
// gives "" when its checks held, or what went wrong; a child that a signal ended says which.
std::string inChild(const std::function<std::string()>& body)
{
    int result[2];
    if (::pipe(result) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(result[0]);
        // A failed check in the child would be unknown to the parent's test framework, so the
        // result travels as text. The child then leaves by _exit, which skips the exit handlers
        // and buffered output it copied from the parent.
        const std::string verdict = body();
        [[maybe_unused]] ssize_t written = ::write(result[1], verdict.data(), verdict.size());
        ::_exit(0);
    }
    ::close(result[1]);
    std::string verdict;
    char buffer[256];
    ssize_t count = 0;
    // The end of the pipe comes only when all write ends are closed, which is why the parent
    // closed its own first. Reading before waitpid also keeps a child with a long verdict from
    // blocking on a full pipe.
    while ((count = ::read(result[0], buffer, sizeof buffer)) > 0)
        verdict.append(buffer, static_cast<std::size_t>(count));
    ::close(result[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Comes before any verdict: a child that a signal ended did not get to the end of its checks.
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return verdict;
}

std::string waitName(PosixSignalSource::Wait wait)
{
    switch (wait) {
    case PosixSignalSource::Wait::Ready:
        return "ready";
    case PosixSignalSource::Wait::Woken:
        return "woken";
    case PosixSignalSource::Wait::TimedOut:
        return "timed out";
    }
    return "?";
}

// What a wait on nothing but the signals gives: the wait's outcome, or the stop it threw.
std::string waitOnSignals(PosixSignalSource& signals, int timeoutMs)
{
    try {
        return waitName(signals.waitFor(-1, 0, timeoutMs));
    } catch (const StopSignalled& stop) {
        return "stop " + std::to_string(stop.signalNumber());
    }
}

TEST(PosixSignalSource, EachSignalIsAskedForItsOwnWayAndWakesALaterWait)
{
    struct Case {
        const char* name;
        PosixSignalSource::Interrupt interrupt;
        int signalNumber;
        int stop; // what stopSignal() gives afterwards
        bool interrupted; // what takeInterrupt() gives, the first time
        bool resize; // what takeResize() gives, the first time
        std::string wait; // a wait that begins after the signal
    };
    using Interrupt = PosixSignalSource::Interrupt;
    // The two SIGINT rows differ only in the mode: with ForPrompts it is an interrupt to be taken
    // and stopSignal stays 0, with Stops it is a stop like SIGTERM and a wait throws it.
    const Case cases[] = {
        {"SIGINT at a prompt", Interrupt::ForPrompts, SIGINT, 0, true, false, "woken"},
        {"SIGINT on the command line", Interrupt::Stops, SIGINT, SIGINT, false, false, "stop 2"},
        {"SIGTERM", Interrupt::ForPrompts, SIGTERM, SIGTERM, false, false, "stop 15"},
        {"SIGHUP", Interrupt::ForPrompts, SIGHUP, SIGHUP, false, false, "stop 1"},
        {"SIGWINCH", Interrupt::ForPrompts, SIGWINCH, 0, false, true, "woken"},
        {"SIGCONT", Interrupt::ForPrompts, SIGCONT, 0, false, true, "woken"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(inChild([&]() -> std::string {
            // raise returns only after the handler has run, so the checks that follow need no
            // delay.
            PosixSignalSource signals(row.interrupt);
            ::raise(row.signalNumber);
            if (signals.stopSignal() != row.stop)
                return "stop signal " + std::to_string(signals.stopSignal());
            // The second call must give false: taking the interrupt clears it.
            if (signals.takeInterrupt() != row.interrupted || signals.takeInterrupt())
                return "interrupt not taken once";
            if (signals.takeResize() != row.resize || signals.takeResize())
                return "resize not taken once";
            // The signal came before the wait began and its flags are already taken, yet the wait
            // must still end at once. A lost wake-up would show as "timed out" after five seconds.
            if (std::string wait = waitOnSignals(signals, 5000); wait != row.wait)
                return "a later wait " + wait;
            return "";
        }),
            "");
    }
}

TEST(PosixSignalSource, AStopStaysAskedAndEveryWaitThrowsIt)
{
    EXPECT_EQ(inChild([]() -> std::string {
        PosixSignalSource signals;
        // Counts as a SIGHUP, number 1, and being first it is not replaced by the SIGTERM that
        // follows.
        signals.noteHangUp();
        ::raise(SIGTERM);
        if (signals.stopSignal() != SIGHUP)
            return "the first stop did not stay: " + std::to_string(signals.stopSignal());
        // Two turns show that throwing does not use the stop up.
        for (int turn = 0; turn < 2; ++turn) {
            if (std::string wait = waitOnSignals(signals, 0); wait != "stop 1")
                return "wait " + std::to_string(turn) + ": " + wait;
        }
        return "";
    }),
        "");
}

TEST(PosixSignalSource, AWaitEndsOnItsDescriptorOrItsTimeout)
{
    EXPECT_EQ(inChild([]() -> std::string {
        PosixSignalSource signals;
        int fds[2];
        if (::pipe(fds) != 0)
            return "no pipe";
        // A timeout of 0 only looks and returns at once.
        if (std::string wait = waitName(signals.waitFor(fds[0], POLLIN, 0)); wait != "timed out")
            return "an empty pipe: " + wait;
        [[maybe_unused]] ssize_t written = ::write(fds[1], "x", 1);
        // A timeout of -1 waits without limit. The byte is never read, so the descriptor stays
        // ready for the checks below.
        if (std::string wait = waitName(signals.waitFor(fds[0], POLLIN, -1)); wait != "ready")
            return "a pipe with a byte: " + wait;
        // A wake-up is used once: the next wait sees only the descriptor.
        ::raise(SIGWINCH);
        // The signal and the byte are both there, and the signal is reported first.
        if (std::string wait = waitName(signals.waitFor(fds[0], POLLIN, -1)); wait != "woken")
            return "after a resize: " + wait;
        if (std::string wait = waitName(signals.waitFor(fds[0], POLLIN, -1)); wait != "ready")
            return "after the wake-up: " + wait;
        return "";
    }),
        "");
}

TEST(PosixSignalSource, AWriteToAReaderGoneAwayFailsInsteadOfEndingTheProcess)
{
    EXPECT_EQ(inChild([]() -> std::string {
        PosixSignalSource signals;
        int fds[2];
        if (::pipe(fds) != 0)
            return "no pipe";
        ::close(fds[0]);
        // By default SIGPIPE would end the child here, and inChild would report that instead of an
        // empty verdict.
        if (::write(fds[1], "x", 1) != -1 || errno != EPIPE)
            return "the write did not fail with EPIPE";
        return "";
    }),
        "");
}

TEST(PosixSignalSource, OtherEndingSignalsStillEndTheProcessByThemselves)
{
    for (int signalNumber : {SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(signalNumber);
        EXPECT_EQ(inChild([&]() -> std::string {
            PosixSignalSource signals;
            ::raise(signalNumber);
            // Reached only if the source had caught or ignored the signal.
            return "lived on";
        }),
            "ended by signal " + std::to_string(signalNumber));
    }
}

TEST(PosixSignalSource, ASignalIgnoredAtTheStartStaysIgnored)
{
    for (int signalNumber : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        EXPECT_EQ(inChild([signalNumber]() -> std::string {
            ::signal(signalNumber, SIG_IGN);
            {
                // The inner block ends the source before the second raise. If its destructor set
                // the default action instead of the ignored one, that raise would end the child.
                PosixSignalSource signals;
                ::raise(signalNumber);
                if (signals.stopSignal() != 0 || signals.takeInterrupt())
                    return "the ignored signal was taken";
                if (std::string wait = waitOnSignals(signals, 0); wait != "timed out")
                    return "the wait was " + wait;
            }
            ::raise(signalNumber);
            return "";
        }),
            "");
    }
}

TEST(PosixSignalSource, TheReturnFromAStopRunsTheResumeActionInTheNextWait)
{
    EXPECT_EQ(inChild([]() -> std::string {
        PosixSignalSource signals;
        int resumed = 0;
        // The action is checked only after a wait, which is what runs it. SIGCONT raised in a
        // running process stops nothing but is treated as the return from a stop.
        signals.setResumeAction([&] { ++resumed; });
        ::raise(SIGCONT);
        if (std::string wait = waitOnSignals(signals, 1000); wait != "woken")
            return "the wait was " + wait;
        if (resumed != 1)
            return "resumed " + std::to_string(resumed) + " times";
        // After a stop the screen may show something else, so the resize flag is set as well.
        if (!signals.takeResize())
            return "no repaint asked for";
        return "";
    }),
        "");
}

// A write into a pipe that nobody reads: a stop that comes while it blocks ends it, and the
// descriptor keeps the mode it had.
TEST(PosixSignalSource, AStopEndsAWriteThatNobodyTakes)
{
    EXPECT_EQ(inChild([]() -> std::string {
        PosixSignalSource signals;
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            return "no pipe";
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'x');
        // Fills the pipe: in non-blocking mode the loop ends when there is no more room. Back in
        // blocking mode, the next plain write would wait for ever.
        while (::write(ends[1], block.data(), block.size()) > 0) { }
        ::fcntl(ends[1], F_SETFL, 0);
        const pid_t parent = ::getpid();
        // The second child sleeps 100 ms, using a poll on no descriptors, so that the SIGTERM most
        // likely arrives while the write is waiting.
        if (::fork() == 0) {
            pollfd none{};
            ::poll(&none, 0, 100);
            ::kill(parent, SIGTERM);
            ::_exit(0);
        }
        // A pipe takes a write this small whole or not at all, so the count after the stop must be
        // exactly 0.
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(block.data()), 512);
        const PosixSignalSource::Written written = signals.writeWatched(ends[1], bytes);
        ::wait(nullptr);
        if (!written.stopped || written.bytes != 0)
            return "written " + std::to_string(written.bytes) + ", stopped "
                + std::to_string(written.stopped);
        // The mode belongs to the open pipe end and would be seen by others that share it, so it
        // must be as before.
        if (::fcntl(ends[1], F_GETFL) & O_NONBLOCK)
            return "left non-blocking";
        // Once stopped, a write that would wait does not even begin.
        if (!signals.writeWatched(ends[1], bytes).stopped)
            return "a later write was not stopped";
        return "";
    }),
        "");
}

TEST(PosixSignalSource, TheDestructorPutsTheDefaultActionsBack)
{
    EXPECT_EQ(inChild([]() -> std::string {
        {
            // Built and destroyed at once; the raise comes after the block, when only the restored
            // action can answer it.
            PosixSignalSource signals;
        }
        ::raise(SIGTERM);
        return "lived on";
    }),
        "ended by signal 15");
}

} // namespace
} // namespace tidemark
