#pragma once

#include "platform/StandardDescriptors.h"
#include "platform/StandardStreams.h"

namespace tidemark {

class PosixSignalSource;

// Standard input and output over the process's descriptors 0 and 1.
class PosixStandardStreams final : public StandardStreams {
public:
    // A wait for input also watches `signals`, when given: a signal gives Interrupted, a stop
    // request ends the wait at once (StopSignalled), also one that came before the wait. A
    // descriptor that `closed` names was closed at the start and fails every read or write.
    explicit PosixStandardStreams(
        PosixSignalSource* signals = nullptr, StandardDescriptors closed = {});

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
    PosixSignalSource* m_signals = nullptr;
    StandardDescriptors m_closed;
};

} // namespace tidemark
