#pragma once

#include <cstdint>
#include <functional>

namespace tidemark {

class Runtime;
class ErrorState;

// The one way out of the program. runProgram enters the main sequence once and catches what ends
// it: the END step, the Break, a terminating signal, or a run-time error, which is reported here.
// Then the termination sequence runs: every channel closed (an error there is reported too and
// the closing starts again), the pause when the program was stopped, the screen and the terminal
// put back.

// The fixed delay of the pause before the key that ends it is awaited.
inline constexpr unsigned PauseDelayMs = 300;

// Runs `mainSequence` and the termination; gives the exit status. Whatever leaves the main
// sequence, an unknown exception included, ends through the termination sequence.
int runProgram(Runtime& runtime, const std::function<void()>& mainSequence) noexcept;
// The error ending: sets the pending code, abandons the statement in progress and writes the
// report at the place of the driver's call in progress.
void reportError(Runtime& runtime, std::uint16_t code) noexcept;
// The termination sequence, in its order: close every channel (an error raised there is reported
// and the closing starts again), the pause when the pending code is not 0 (not for start-up
// failures), the screen put back when it was used, the terminal put back. Gives the exit status.
int terminateProgram(Runtime& runtime) noexcept;
// The wait for a key at the end of a stopped program; nothing when standard input or standard
// output is not the console. Gives the number of a stop signal that cut the wait short, or 0.
int returnPause(Runtime& runtime);
// 0 for a normal end, the error number for an error, 130 for the Break, 255 for the internal and
// start-up failures, 128 + the signal's number for a terminating
// signal.
int exitStatus(const ErrorState& state);

} // namespace tidemark
