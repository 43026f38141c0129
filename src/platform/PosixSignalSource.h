#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/SignalSource.h"

namespace tidemark {

// The process's signal handlers, installed once by the constructor, and the waits of the host
// layer that every signal ends. A wait blocks the signals it watches, looks at what they asked
// for, and only then waits with them let through (ppoll), so that a signal that came at any time
// before the wait ends it as surely as one that comes during it, without a descriptor of its
// own: a run with no descriptor to spare still waits with the signals.
//
// SIGTERM and SIGHUP record a stop request, SIGINT an interrupt (or a stop request, if asked),
// SIGWINCH and SIGCONT a resize; after SIGCONT the terminal is set raw again at once, in the
// handler. Every signal whose default action ends the process puts the terminal back first
// (through PosixTerminal's emergency restore) and then ends the process by that same signal;
// SIGTSTP puts it back the same way before the process stops. A signal that was ignored when the
// program started (nohup, a background job) stays ignored. SIGPIPE and SIGXFSZ are ignored, so
// that a reader gone away or a file size limit come back as write errors. There is at most one:
// the handlers reach their state through plain flags.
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

    // What a write to a descriptor that may block for ever came to.
    struct Written {
        std::size_t bytes = 0; // taken by the descriptor
        int error = 0; // the errno that ended it, or 0
        bool stopped = false; // a stop request ended it before all bytes were taken
    };

    explicit PosixSignalSource(Interrupt interrupt = Interrupt::ForPrompts);
    // Puts every handler back to the action it had at the start.
    ~PosixSignalSource() override;
    PosixSignalSource(const PosixSignalSource&) = delete;
    PosixSignalSource& operator=(const PosixSignalSource&) = delete;

    int stopSignal() const override;
    bool takeInterrupt() override;
    bool takeResize() override;
    bool resizePending() const override;
    void setResumeAction(std::function<void()> action) override;

    // The controlling terminal hung up: the same as the SIGHUP that the system sends with it,
    // which may come only after the terminal's reads have seen the hang-up.
    void noteHangUp();

    // Waits until `fd` is ready for `events` (poll's POLLIN or POLLOUT), a signal arrives or
    // `timeoutMs` pass (a negative timeout waits for ever); with `fd` -1 only signals and the
    // timeout end it. Throws StopSignalled once SIGTERM or SIGHUP asked the program to stop,
    // also when they came before the wait began. A resize or the return from a stop runs the
    // resume action before Woken is given.
    Wait waitFor(int fd, short events, int timeoutMs);

    // Writes to a descriptor that may block for ever (a pipe, a FIFO, a terminal, a device) in
    // one host write while the descriptor keeps taking bytes, waiting watched with the signals
    // until it can take some. No write blocks past a stop request: a stop interrupts a write
    // that blocks, and one that the stop met about to begin, or that begins after it, finds the
    // descriptor made non-blocking for its duration (by the handler, or here). Once a stop was
    // asked, bytes still go out as far as the descriptor takes them at once; where it would have
    // to wait, the write ends as stopped. EINTR and EAGAIN are waited out.
    Written writeWatched(int fd, std::span<const std::uint8_t> bytes);

private:
    Wait wait(int fd, short events, int timeoutMs, bool mayResume);

    std::unique_ptr<unsigned char[]> m_alternateStack;
    std::function<void()> m_resumeAction;
    bool m_resuming = false;
    // The signals that were ignored at the start, by number.
    std::uint64_t m_ignoredAtStart = 0;
};

} // namespace tidemark
