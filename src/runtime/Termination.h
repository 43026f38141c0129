#pragma once

#include <cstdint>
#include <functional>

namespace tidemark {

class EndingReporter;
class ErrorState;
class Runtime;

// The one way out of the program. runProgram enters the main sequence once and catches what ends
// it: the END step, the Break, a terminating signal, or a run-time error, which the reporter tells
// of. Then the termination sequence runs, in its order: the blocks written out handed to the host,
// every channel closed (an error there is reported too and the closing starts again), the
// reporter's pause when the program was stopped, the screen and the terminal put back, the exit
// status. The dialogue and the command line end through it alike; only their reporters differ.

// The fixed delay of the pause before the key that ends it is awaited.
inline constexpr unsigned PauseDelayMs = 300;

// Runs `mainSequence` and the termination, told by `reporter`; gives the exit status. Whatever
// leaves the main sequence, an unknown exception included, ends through the termination sequence.
int runProgram(
    Runtime& runtime, const std::function<void()>& mainSequence, EndingReporter& reporter) noexcept;
// The dialogue's ending: the error report on the screen at the place of the step in progress, and
// the pause.
int runProgram(Runtime& runtime, const std::function<void()>& mainSequence) noexcept;
// The wait for a key at the end of a stopped program; nothing when standard input or standard
// output is not the console. Gives the number of a stop signal that cut the wait short, or 0.
int returnPause(Runtime& runtime);
// 0 for a normal end, the error number for an error, 130 for the Break, 255 for the internal and
// start-up failures, 128 + the signal's number for a terminating signal.
int exitStatus(const ErrorState& state);

} // namespace tidemark
