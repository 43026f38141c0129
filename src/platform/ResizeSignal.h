#pragma once

namespace tidemark {

// The terminal's window-size change (SIGWINCH). The handler only notes it and wakes a key wait
// through PosixTerminal::notifySignal; the display looks at the note each time it paints.
class ResizeSignal {
public:
    // Installs the handler, with SA_RESTART so that file I/O is not interrupted by a resize.
    static void install();
    // Whether a resize was noted since the last call; clears the note.
    static bool takePending();
    // Notes a resize, as the handler does. Async-signal-safe; also for a return from a stop,
    // after which the terminal's contents cannot be trusted either.
    static void notePending();
};

} // namespace tidemark
