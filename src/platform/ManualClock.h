#pragma once

#include "platform/Clock.h"

namespace tidemark {

// A clock that stands still until a wait or the test moves it.
class ManualClock final : public Clock {
public:
    std::uint64_t nowMs() override { return m_nowMs; }
    void sleepMs(unsigned ms) override { m_nowMs += ms; }
    void advanceMs(std::uint64_t ms) { m_nowMs += ms; }

private:
    std::uint64_t m_nowMs = 0;
};

} // namespace tidemark
