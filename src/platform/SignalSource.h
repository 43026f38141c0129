#pragma once

#include <csignal>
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

    // Nonzero when a stop or a resize may wait to be told: one load, which a safe point that
    // comes at every record asks before it asks stopSignal and resizePending.
    const volatile std::sig_atomic_t& news() const { return *m_news; }

protected:
    // The flag that the source raises with every stop request and resize it records, and lowers
    // only when none waits; a source that names none is asked every time.
    void watchNews(const volatile std::sig_atomic_t& news) { m_news = &news; }

private:
    static constexpr std::sig_atomic_t Always = 1;
    const volatile std::sig_atomic_t* m_news = &Always;
};

} // namespace tidemark
