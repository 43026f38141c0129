#pragma once

#include "platform/StandardDescriptors.h"
#include "platform/StandardStreams.h"

namespace tidemark {

class PosixSignalSource;

// Standard input and output over the process's descriptors 0 and 1.
class PosixStandardStreams final : public StandardStreams {
public:
    // A wait for input also watches `signals`, when given: a signal gives Interrupted, a stop
    // request ends the wait at once (StopSignalled), also one that came before the wait. So does
    // a write to an output that may block for ever (a pipe, a terminal): it never waits past a
    // stop request, and what it could not write is dropped for good. A descriptor that `closed`
    // names was closed at the start and fails every read or write.
    explicit PosixStandardStreams(
        PosixSignalSource* signals = nullptr, StandardDescriptors closed = {});

    // The terminal the screen is shown on, by its descriptor (-1: none). Standard output is the
    // console only when it is that terminal: on any other terminal it takes the bytes as a
    // redirected output does, and the display shows the screen only.
    void setDisplay(int terminalFd);

    bool inputIsConsole() const override { return m_inputIsConsole; }
    bool outputIsConsole() const override { return m_outputIsConsole; }
    int readInputByte() override;
    HostError writeOutput(std::string_view bytes) override;

private:
    bool m_inputIsConsole = false;
    bool m_outputIsConsole = false;
    unsigned char m_buffer[512]{};
    long m_fill = 0;
    long m_position = 0;
    int m_end = 0; // EndOfInput or Failed, once the input can give no more
    bool m_outputMayWait = false;
    bool m_outputCut = false;
    PosixSignalSource* m_signals = nullptr;
    StandardDescriptors m_closed;
};

} // namespace tidemark
