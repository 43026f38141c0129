#include "platform/SystemClock.h"

#include <cerrno>
#include <ctime>

namespace tidemark {

std::uint64_t SystemClock::nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u
        + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

void SystemClock::sleepMs(unsigned ms)
{
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

} // namespace tidemark
