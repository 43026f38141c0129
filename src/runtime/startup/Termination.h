#pragma once

#include <cstdint>
#include <functional>

namespace tidemark {

class Runtime;

// The one way out of the program. runProgram enters the main sequence once and catches what ends
// it: the END step, the Break, a terminating signal, or a run-time error, which is reported here.
// Then the termination sequence runs: every channel closed (an error there is reported too and
// the closing starts again), the pause when the program was stopped, the screen put back.
class Termination {
public:
    // The END step: a normal end through the termination sequence.
    [[noreturn]] static void endProgram(Runtime& runtime);
    // Runs `mainSequence` and the termination; gives the exit status.
    static int runProgram(Runtime& runtime, const std::function<void()>& mainSequence);
    // Sets the pending code, abandons the statement in progress and writes the report.
    static void reportError(Runtime& runtime, std::uint16_t code);
    // The termination sequence; gives the exit status.
    static int terminate(Runtime& runtime);
    // 0 for a normal end, the error number for an error, 130 for the Break, 255 for the internal
    // and start-up failures, 128 + the signal's number for a terminating signal.
    static int exitStatus(std::uint16_t pendingCode, int signalNumber);
};

} // namespace tidemark
