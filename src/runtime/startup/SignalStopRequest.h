#pragma once

#include "runtime/console/StopRequest.h"

namespace tidemark {

// The line input's view of the process's signals: SIGTERM and SIGHUP end the program, SIGINT is
// Ctrl-Break.
class SignalStopRequest final : public StopRequest {
public:
    void endIfTerminating() override;
    bool takeInterrupt() override;
};

} // namespace tidemark
