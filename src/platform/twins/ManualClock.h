#pragma once

#include "platform/Clock.h"

namespace tidemark {

// A clock that stands still except for its own waits, which move it on at once.
class ManualClock final : public Clock {
public:
    std::uint64_t nowMs() override { return m_nowMs; }
    void sleepMs(unsigned ms) override { m_nowMs += ms; }
    // Time passes without a wait of the program's.
    void setNowMs(std::uint64_t ms) { m_nowMs = ms; }

private:
    std::uint64_t m_nowMs = 0;
};

} // namespace tidemark
