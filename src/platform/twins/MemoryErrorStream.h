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
    std::size_t columns() const override { return m_columns; }
    void write(std::string_view bytes) override { m_written.append(bytes); }

    const std::string& written() const { return m_written; }

private:
    bool m_isTerminal = false;
    std::size_t m_columns = 80;
    std::string m_written;
};

} // namespace tidemark
