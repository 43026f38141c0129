#pragma once

#include <cstdint>

namespace tidemark {

// How the termination sequence tells the user of an ending: the dialogue writes the error report
// on the screen and pauses for a key, the command line writes one diagnostic line and goes on.
// The sequence itself, and the order of its steps, is the same for both.
class EndingReporter {
public:
    virtual ~EndingReporter() = default;

    // Tells of the run-time error `code`; the statement in progress has been given up and the
    // pending code set. An error of the closing comes here too, after closing().
    virtual void reportError(std::uint16_t code) = 0;
    // The main sequence is over and the channels are closed next.
    virtual void closing() noexcept { }
    // The wait for a key at the end of a program stopped by an error or a Break; gives the number
    // of a stop signal that cut it short, or 0. None by default.
    virtual int pause() { return 0; }
    // The ending is complete: the channels are closed and the screen and terminal put back.
    virtual void ended() noexcept { }
};

} // namespace tidemark
