#include "runtime/Termination.h"

#include "runtime/EndingReporter.h"

#include "platform/Clock.h"
#include "platform/SignalSource.h"
#include "platform/StopSignalled.h"
#include "platform/Terminal.h"
#include "runtime/Runtime.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/MessageTable.h"
#include "runtime/errors/ProgramEnd.h"
#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

constexpr std::string_view LineEnd = "\r\n";

int stopSignal(Runtime& runtime)
{
    const SignalSource* signals = runtime.signals();
    return signals ? signals->stopSignal() : 0;
}

// Every key typed so far is dropped; false when a stop request or a terminal gone away ends the
// pause instead.
bool discardTypedKeys(Runtime& runtime, KeySource& keys)
{
    for (;;) {
        KeyRead::Status status = keys.discardTypedKeys();
        if (status == KeyRead::Status::Interrupted) {
            if (stopSignal(runtime) != 0)
                return false;
            continue;
        }
        return status != KeyRead::Status::HangUp;
    }
}

// The dialogue's reporter: the report line at the place of the step in progress, through the
// console output, and the pause.
class ScreenReporter final : public EndingReporter {
public:
    explicit ScreenReporter(Runtime& runtime)
        : m_runtime(runtime)
    {
    }

    void reportError(std::uint16_t code) override
    {
        ReportText report = ErrorReport::report(code, m_runtime.errorState().location());
        m_runtime.screen().consoleOut(report.view());
    }
    int pause() override { return returnPause(m_runtime); }

private:
    Runtime& m_runtime;
};

// The error ending: the pending code set, the statement in progress given up, the error told.
void endWithError(Runtime& runtime, EndingReporter& reporter, std::uint16_t code) noexcept
{
    runtime.errorState().pendingCode = code;
    try {
        runtime.abandonStatement();
    } catch (...) {
        // The statement is given up because of this error; nothing of it matters any more.
    }
    try {
        reporter.reportError(code);
    } catch (...) {
        // A report that cannot be written (standard output in memory that cannot grow): the
        // ending goes on without it.
    }
}

// Ends with the exception in flight: a run-time error by its number, a failed allocation as "Out
// of memory", anything unforeseen as an internal error. A wait that a stop request ended is no
// error: the program ends as the signal asked.
void endWithCurrentException(Runtime& runtime, EndingReporter& reporter) noexcept
{
    try {
        throw;
    } catch (const StopSignalled& stop) {
        runtime.errorState().signalNumber = stop.signalNumber();
    } catch (...) {
        endWithError(runtime, reporter, codeOfCurrentException());
    }
}

void awaitKey(Runtime& runtime, KeySource& keys)
{
    while (keys.awaitAnyKey() == KeyRead::Status::Interrupted && stopSignal(runtime) == 0) { }
}

// The termination sequence from the closing on; gives the exit status.
int terminateProgram(Runtime& runtime, EndingReporter& reporter) noexcept
{
    ErrorState& state = runtime.errorState();
    reporter.closing();
    // Every failed close removed its channel, so each turn has fewer channels left.
    for (;;) {
        try {
            runtime.channels().closeAll();
            break;
        } catch (...) {
            endWithCurrentException(runtime, reporter);
        }
    }
    if (state.pendingCode < CodeStartupFirst) {
        if (state.pendingCode != 0) {
            try {
                if (int signalNumber = reporter.pause(); signalNumber != 0)
                    state.signalNumber = signalNumber;
            } catch (...) {
                // The pause is a courtesy to the user; the ending goes on without it, also when
                // a stop request cut it short.
                if (int signalNumber = stopSignal(runtime); signalNumber != 0)
                    state.signalNumber = signalNumber;
            }
        }
        if (runtime.screen().inUse()) {
            try {
                runtime.screen().restoreScreen();
            } catch (...) {
                // A terminal that went away: the mode is still put back below.
            }
        }
    }
    if (Terminal* terminal = runtime.terminal())
        terminal->restoreMode();
    reporter.ended();
    return exitStatus(state);
}

} // namespace

int runProgram(
    Runtime& runtime, const std::function<void()>& mainSequence, EndingReporter& reporter) noexcept
{
    try {
        // The blocks written out before the program stopped reach the host first, whatever
        // stopped it: a failure among them came before the stop, and ends the program instead.
        try {
            mainSequence();
        } catch (...) {
            runtime.channels().gathering().handOver();
            throw;
        }
        runtime.channels().gathering().handOver();
        runtime.errorState().pendingCode = 0;
    } catch (const ProgramEnd& end) {
        runtime.errorState().pendingCode = end.pendingCode();
        runtime.errorState().signalNumber = end.signalNumber();
    } catch (...) {
        endWithCurrentException(runtime, reporter);
    }
    return terminateProgram(runtime, reporter);
}

int runProgram(Runtime& runtime, const std::function<void()>& mainSequence) noexcept
{
    ScreenReporter reporter(runtime);
    return runProgram(runtime, mainSequence, reporter);
}

int returnPause(Runtime& runtime)
{
    if (runtime.inputRedirected() || runtime.outputRedirected())
        return 0;
    // A program asked to stop does not wait for a key.
    if (int signalNumber = stopSignal(runtime); signalNumber != 0)
        return signalNumber;
    Screen& screen = runtime.screen();
    screen.consoleOut(LineEnd);
    screen.consoleOut(*MessageTable::messageText(MessageTable::HitAnyKey));
    screen.flush();
    runtime.clock().sleepMs(PauseDelayMs);
    if (Terminal* terminal = runtime.terminal())
        terminal->enterRawMode();
    // The key comes from the key source, as the editor's do: the terminal's keys, or standard
    // input for a console without a terminal.
    if (discardTypedKeys(runtime, runtime.keySource()))
        awaitKey(runtime, runtime.keySource());
    screen.consoleOut(LineEnd);
    return stopSignal(runtime);
}

int exitStatus(const ErrorState& state)
{
    if (state.signalNumber != 0)
        return 128 + state.signalNumber;
    if (state.pendingCode == 0)
        return 0;
    if (state.pendingCode <= 0xFF)
        return state.pendingCode;
    if (state.pendingCode == CodeBreak)
        return 130;
    return 255;
}

} // namespace tidemark
