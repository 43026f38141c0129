#pragma once

#include "platform/Clock.h"

namespace tidemark {

// The host's monotonic clock.
class SystemClock final : public Clock {
public:
    std::uint64_t nowMs() override;
    void sleepMs(unsigned ms) override;
};

} // namespace tidemark
