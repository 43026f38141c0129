#include "runtime/startup/Termination.h"

#include "platform/Clock.h"
#include "platform/StandardStreams.h"
#include "platform/Terminal.h"
#include "runtime/Runtime.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/MessageTable.h"
#include "runtime/errors/ProgramEnd.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/startup/Signals.h"

#include <new>

namespace tidemark {

namespace {

constexpr std::string_view LineEnd = "\r\n";

// Every key typed so far is dropped; false when a stop request or a terminal gone away ends the
// pause instead.
bool discardTypedKeys(Terminal& terminal)
{
    for (;;) {
        int result = terminal.readByte(0);
        if (result >= 0)
            continue;
        if (result == Terminal::Interrupted) {
            if (Signals::stopRequest() != 0)
                return false;
            continue;
        }
        return result != Terminal::Closed;
    }
}

// Reports the exception in flight: a run-time error by its number, a failed allocation as "Out of
// memory", anything unforeseen as an internal error.
void reportCurrentException(Runtime& runtime) noexcept
{
    try {
        throw;
    } catch (const RuntimeError& error) {
        Termination::reportError(runtime, error.code());
    } catch (const std::bad_alloc&) {
        Termination::reportError(runtime, ErrOutOfMemory);
    } catch (...) {
        Termination::reportError(runtime, ErrInternalError);
    }
}

void awaitKey(Terminal& terminal)
{
    for (;;) {
        int result = terminal.readByte(-1);
        if (result == Terminal::Interrupted && Signals::stopRequest() == 0)
            continue;
        return;
    }
}

} // namespace

void Termination::endProgram(Runtime& runtime)
{
    runtime.errorState().pendingCode = 0;
    throw ProgramEnd(0);
}

int Termination::runProgram(Runtime& runtime, const std::function<void()>& mainSequence) noexcept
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
        reportCurrentException(runtime);
    }
    return terminate(runtime);
}

void Termination::reportError(Runtime& runtime, std::uint16_t code) noexcept
{
    runtime.errorState().pendingCode = code;
    try {
        runtime.abandonStatement();
    } catch (...) {
        // The statement is given up because of this error; nothing of it matters any more.
    }
    ReportText report = ErrorReport::report(code, runtime.errorState().location);
    try {
        runtime.screen().consoleOut(report.view());
    } catch (...) {
        // Standard output in memory that cannot grow: only a test meets this.
    }
}

void Termination::reportLowLevelFatal(Runtime& runtime, std::uint16_t number) noexcept
{
    runtime.errorState().lowLevelFatal = true;
    ReportText message = ErrorReport::lowLevelFatal(number);
    try {
        runtime.screen().consoleOut(message.view());
    } catch (...) {
    }
}

int Termination::terminate(Runtime& runtime) noexcept
{
    ErrorState& state = runtime.errorState();
    // Every failed close removed its channel, so each turn has fewer channels left.
    for (;;) {
        try {
            runtime.channels().closeAll();
            break;
        } catch (...) {
            reportCurrentException(runtime);
        }
    }
    if (state.pendingCode < CodeStartupFirst) {
        if (state.pendingCode != 0) {
            try {
                if (int signalNumber = returnPause(runtime); signalNumber != 0)
                    state.signalNumber = signalNumber;
            } catch (...) {
                // The pause is a courtesy to the user; the ending goes on without it.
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
    return exitStatus(state);
}

int Termination::returnPause(Runtime& runtime)
{
    if (runtime.inputRedirected() || runtime.outputRedirected())
        return 0;
    // A program asked to stop does not wait for a key.
    if (int signalNumber = Signals::stopRequest(); signalNumber != 0)
        return signalNumber;
    Screen& screen = runtime.screen();
    screen.consoleOut(LineEnd);
    screen.consoleOut(*MessageTable::messageText(MessageTable::HitAnyKey));
    screen.flush();
    runtime.clock().sleepMs(PauseDelayMs);
    if (Terminal* terminal = runtime.terminal()) {
        terminal->enterRawMode();
        if (discardTypedKeys(*terminal))
            awaitKey(*terminal);
    } else {
        // A console without a terminal to read keys from: standard input gives the key.
        while (runtime.streams().readInputByte() == StandardStreams::Interrupted
            && Signals::stopRequest() == 0) { }
    }
    screen.consoleOut(LineEnd);
    return Signals::stopRequest();
}

int Termination::exitStatus(const ErrorState& state)
{
    if (state.signalNumber != 0)
        return 128 + state.signalNumber;
    if (state.lowLevelFatal)
        return 255;
    if (state.pendingCode == 0)
        return 0;
    if (state.pendingCode <= 0xFF)
        return state.pendingCode;
    if (state.pendingCode == CodeBreak)
        return 130;
    return 255;
}

} // namespace tidemark
