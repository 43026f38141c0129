#pragma once

#include "platform/ErrorStream.h"

#include <string>

namespace tidemark {

// Standard error in memory: records every byte, and is a terminal of a chosen width or not.
class MemoryErrorStream final : public ErrorStream {
public:
    explicit MemoryErrorStream(bool isTerminal = false, std::size_t columns = 80)
        : m_isTerminal(isTerminal)
        , m_columns(columns)
    {
    }

    bool isTerminal() const override { return m_isTerminal; }
    bool isTerminalOfInput(std::string_view) const override { return m_isTerminalOfInput; }
    // Standard error as the terminal the input is typed on.
    void setTerminalOfInput(bool is) { m_isTerminalOfInput = is; }
    std::size_t columns() const override { return m_columns; }
    void write(std::string_view bytes) override { m_written.append(bytes); }

    const std::string& written() const { return m_written; }

private:
    bool m_isTerminal = false;
    bool m_isTerminalOfInput = false;
    std::size_t m_columns = 80;
    std::string m_written;
};

} // namespace tidemark
