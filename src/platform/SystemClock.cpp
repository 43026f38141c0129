#include "platform/SystemClock.h"

#include "platform/PosixSignalSource.h"
#include "platform/StopSignalled.h"

#include <cerrno>
#include <ctime>

namespace tidemark {

SystemClock::SystemClock(PosixSignalSource* signals)
    : m_signals(signals)
{
}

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
    for (;;) {
        // A stop request that came just before the sleep began waits for its end: the sleep is
        // short, the pause's delay.
        if (int signalNumber = m_signals ? m_signals->stopSignal() : 0; signalNumber != 0)
            throw StopSignalled(signalNumber);
        if (nanosleep(&wait, &wait) == 0 || errno != EINTR)
            return;
    }
}

} // namespace tidemark
