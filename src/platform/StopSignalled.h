#pragma once

namespace tidemark {

// Thrown by a wait of the host layer (for a key, for input, for the partner of a FIFO) once
// SIGTERM or SIGHUP asked the program to stop: such a wait may otherwise never end. The
// termination takes it as the end the signal asked for, with 128 + the signal's number.
class StopSignalled {
public:
    explicit StopSignalled(int signalNumber)
        : m_signalNumber(signalNumber)
    {
    }

    int signalNumber() const { return m_signalNumber; }

private:
    int m_signalNumber = 0;
};

} // namespace tidemark
