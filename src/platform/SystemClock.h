#pragma once

#include "platform/Clock.h"

namespace tidemark {

class PosixSignalSource;

// The host's monotonic clock. A sleep ends at once when SIGTERM or SIGHUP interrupt it and
// `signals` is given (StopSignalled); any other signal lets it go on to its end.
class SystemClock final : public Clock {
public:
    explicit SystemClock(PosixSignalSource* signals = nullptr);

    std::uint64_t nowMs() override;
    void sleepMs(unsigned ms) override;

private:
    PosixSignalSource* m_signals = nullptr;
};

} // namespace tidemark
