#pragma once

#include "platform/StandardStreams.h"

#include <string>
#include <string_view>

namespace tidemark {

// Standard input and output in memory: serves a scripted input and records every output byte.
class MemoryStandardStreams final : public StandardStreams {
public:
    MemoryStandardStreams(std::string input, bool inputIsConsole, bool outputIsConsole)
        : m_input(std::move(input))
        , m_inputIsConsole(inputIsConsole)
        , m_outputIsConsole(outputIsConsole)
    {
    }

    bool inputIsConsole() const override { return m_inputIsConsole; }
    bool outputIsConsole() const override { return m_outputIsConsole; }
    int readInputByte() override
    {
        if (m_interruptAt == m_position) {
            m_interruptAt = NoInterrupt;
            return Interrupted;
        }
        if (m_position >= m_input.size())
            return m_inputFails ? Failed : EndOfInput;
        return static_cast<unsigned char>(m_input[m_position++]);
    }
    HostError writeOutput(std::string_view bytes) override
    {
        if (m_output.size() + bytes.size() > m_outputRoom) {
            m_output.append(bytes.substr(0, m_outputRoom - m_output.size()));
            return m_outputError;
        }
        m_output.append(bytes);
        return HostError::None;
    }
    // Standard output takes `room` bytes in all; a write that does not fit writes what fits and
    // fails with `error`, as a full disk or a closed pipe would.
    void limitOutput(std::size_t room, HostError error)
    {
        m_outputRoom = room;
        m_outputError = error;
    }

    const std::string& output() const { return m_output; }
    // A signal interrupts the wait for input byte `position` (counted from 0) once.
    void interruptBefore(std::size_t position) { m_interruptAt = position; }
    // Reading past the scripted input fails, as a read error or a closed standard input does,
    // instead of ending.
    void failAfterInput() { m_inputFails = true; }
    // More scripted input, after what is left.
    void addInput(std::string_view bytes) { m_input.append(bytes); }
    // The input not read yet.
    std::string_view unreadInput() const { return std::string_view(m_input).substr(m_position); }

private:
    static constexpr std::size_t NoInterrupt = static_cast<std::size_t>(-1);

    std::string m_input;
    std::size_t m_position = 0;
    std::size_t m_interruptAt = NoInterrupt;
    bool m_inputFails = false;
    bool m_inputIsConsole = false;
    bool m_outputIsConsole = false;
    std::string m_output;
    std::size_t m_outputRoom = std::string::npos;
    HostError m_outputError = HostError::None;
};

} // namespace tidemark
