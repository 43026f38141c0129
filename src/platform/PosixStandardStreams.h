#pragma once

#include "platform/StandardStreams.h"

namespace tidemark {

// Standard input and output over the process's descriptors 0 and 1.
class PosixStandardStreams final : public StandardStreams {
public:
    // `wakeFd`, when not -1, is the reading end of a non-blocking pipe that signal handlers write
    // to: a wait for input polls it as well and gives Interrupted (draining it) once it holds a
    // byte, so that no signal is missed between the caller's last look and the wait.
    explicit PosixStandardStreams(int wakeFd = -1);

    bool inputIsConsole() const override { return m_inputIsConsole; }
    bool outputIsConsole() const override { return m_outputIsConsole; }
    int readInputByte() override;
    void writeOutput(std::string_view bytes) override;

private:
    // Waits until standard input or the wake pipe is ready; true when a signal came first.
    bool wokenBySignal();

    bool m_inputIsConsole = false;
    bool m_outputIsConsole = false;
    unsigned char m_buffer[512]{};
    long m_fill = 0;
    long m_position = 0;
    bool m_ended = false;
    int m_wakeFd = -1;
};

} // namespace tidemark
