#pragma once

#include <cstdint>

#include "platform/SignalSource.h"

namespace tidemark {

// Thrown by the END step, the Break and a terminating signal to leave through the one termination
// sequence; the pending code it carries decides the pause and the exit status.
class ProgramEnd {
public:
    explicit ProgramEnd(std::uint16_t pendingCode, int signalNumber = 0)
        : m_pendingCode(pendingCode)
        , m_signalNumber(signalNumber)
    {
    }

    // Throws the end that SIGTERM or SIGHUP asked for, if one did; `signals` may be nullptr.
    static void endIfStopAsked(const SignalSource* signals)
    {
        if (int signalNumber = signals ? signals->stopSignal() : 0; signalNumber != 0)
            throw ProgramEnd(0, signalNumber);
    }

    std::uint16_t pendingCode() const { return m_pendingCode; }
    // The signal that asked for the end, or 0.
    int signalNumber() const { return m_signalNumber; }

private:
    std::uint16_t m_pendingCode = 0;
    int m_signalNumber = 0;
};

} // namespace tidemark
