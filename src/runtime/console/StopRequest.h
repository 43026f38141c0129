#pragma once

namespace tidemark {

// What a signal that broke into a key wait asks for. The signal handlers only set their flags;
// the line input asks here each time a key wait comes back interrupted.
class StopRequest {
public:
    virtual ~StopRequest() = default;

    // Ends the program through the termination sequence (throws ProgramEnd) when a terminating
    // signal such as SIGTERM or SIGHUP has arrived; returns otherwise.
    virtual void endIfTerminating() = 0;
    // Whether SIGINT arrived since the last call, which then counts as Ctrl-Break; clears it.
    virtual bool takeInterrupt() = 0;
};

} // namespace tidemark
