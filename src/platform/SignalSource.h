#pragma once

#include <functional>

namespace tidemark {

// What the process's signals asked for, as the program asks it at its safe points. SIGTERM and
// SIGHUP ask it to stop; SIGINT is an interrupt, which only a waiting prompt takes (as Ctrl-Break);
// a resize of the terminal, or the return from a stop, asks for the display to be painted again.
// The real source is the process's signal handlers; a twin in memory is told what arrived.
class SignalSource {
public:
    virtual ~SignalSource() = default;

    // The signal that asked the program to stop (SIGTERM or SIGHUP), or 0. It stays asked.
    virtual int stopSignal() const = 0;
    // Whether SIGINT arrived since the last call; clears it.
    virtual bool takeInterrupt() = 0;
    // Whether the terminal was resized, or the process went on after a stop, since the last
    // call; clears it.
    virtual bool takeResize() = 0;
    // Whether a resize or a return from a stop waits to be taken, without taking it.
    virtual bool resizePending() const = 0;
    // What a wait of the host layer does when a resize or the return from a stop wakes it, before
    // it waits on: the program brings its display back at once, whatever it waits for. Never run
    // from within a write, nor from within itself. An empty action does nothing.
    virtual void setResumeAction(std::function<void()> action) = 0;
};

} // namespace tidemark
