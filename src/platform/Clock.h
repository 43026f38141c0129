#pragma once

#include <cstdint>

namespace tidemark {

// Monotonic time in milliseconds and a plain wait; a twin advances on demand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t nowMs() = 0;
    virtual void sleepMs(unsigned ms) = 0;
};

} // namespace tidemark
