#pragma once

#include <memory>

#include "platform/SignalSource.h"

namespace tidemark {

// The process's signal handlers, installed once by the constructor, and the one self-pipe that
// every wait of the host layer watches beside its own descriptor.
//
// SIGTERM and SIGHUP record a stop request, SIGINT an interrupt (or a stop request, if asked),
// SIGWINCH and SIGCONT a resize; each also writes a byte into the pipe, so that a wait ends on a
// signal that came at any time before it, not only on one that interrupts it. Every signal whose
// default action ends the process puts the terminal back first (through PosixTerminal's emergency
// restore) and then ends the process by that same signal; SIGTSTP puts it back the same way before
// the process stops. SIGPIPE and SIGXFSZ are ignored, so that a reader gone away or a file size
// limit come back as write errors. There is at most one: the handlers reach their state through
// plain flags.
class PosixSignalSource final : public SignalSource {
public:
    enum class Wait {
        Ready, // the descriptor is ready (or failed: the call that follows says how)
        Woken, // a signal other than a stop request arrived
        TimedOut,
    };

    // What SIGINT is: an interrupt that a waiting prompt takes (the dialogue), or a stop request
    // like SIGTERM's (the command line, where no prompt waits).
    enum class Interrupt { ForPrompts, Stops };

    explicit PosixSignalSource(Interrupt interrupt = Interrupt::ForPrompts);
    // Puts every handler back to its default action.
    ~PosixSignalSource() override;
    PosixSignalSource(const PosixSignalSource&) = delete;
    PosixSignalSource& operator=(const PosixSignalSource&) = delete;

    int stopSignal() const override;
    bool takeInterrupt() override;
    bool takeResize() override;

    // The controlling terminal hung up: the same as the SIGHUP that the system sends with it,
    // which may come only after the terminal's reads have seen the hang-up.
    void noteHangUp();

    // Waits until `fd` is ready for `events` (poll's POLLIN or POLLOUT), a signal arrives or
    // `timeoutMs` pass (a negative timeout waits for ever); with `fd` -1 only signals and the
    // timeout end it. Throws StopSignalled once SIGTERM or SIGHUP asked the program to stop,
    // also when they came before the wait began.
    Wait waitFor(int fd, short events, int timeoutMs);

private:
    std::unique_ptr<unsigned char[]> m_alternateStack;
};

} // namespace tidemark
