#include "runtime/startup/Termination.h"

#include "runtime/Runtime.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/MessageTable.h"
#include "runtime/errors/ProgramEnd.h"
#include "runtime/errors/RuntimeError.h"

#include <new>

namespace tidemark {

void Termination::endProgram(Runtime& runtime)
{
    runtime.errorState().pendingCode = 0;
    throw ProgramEnd(0);
}

int Termination::runProgram(Runtime& runtime, const std::function<void()>& mainSequence)
{
    try {
        mainSequence();
        runtime.errorState().pendingCode = 0;
    } catch (const ProgramEnd& end) {
        runtime.errorState().pendingCode = end.pendingCode();
        runtime.errorState().signalNumber = end.signalNumber();
    } catch (const RuntimeError& error) {
        reportError(runtime, error.code());
    } catch (const std::bad_alloc&) {
        reportError(runtime, ErrOutOfMemory);
    } catch (...) {
        reportError(runtime, 51); // Internal error
    }
    return terminate(runtime);
}

void Termination::reportError(Runtime& runtime, std::uint16_t code)
{
    runtime.errorState().pendingCode = code;
    runtime.abandonStatement();
    runtime.screen().consoleOut(ErrorReport::reportBytes(code, runtime.errorState().location));
}

int Termination::terminate(Runtime& runtime)
{
    for (;;) {
        try {
            runtime.channels().closeAll();
            break;
        } catch (const RuntimeError& error) {
            // The channel that failed is gone; report and close the others.
            reportError(runtime, error.code());
        }
    }
    ErrorState& state = runtime.errorState();
    if (state.pendingCode < CodeStartupFirst && runtime.screen().inUse())
        runtime.screen().restoreScreen();
    return exitStatus(state.pendingCode, state.signalNumber);
}

int Termination::exitStatus(std::uint16_t pendingCode, int signalNumber)
{
    if (signalNumber != 0)
        return 128 + signalNumber;
    if (pendingCode == 0)
        return 0;
    if (pendingCode <= 0xFF)
        return pendingCode;
    if (pendingCode == CodeBreak)
        return 130;
    return 255;
}

} // namespace tidemark
