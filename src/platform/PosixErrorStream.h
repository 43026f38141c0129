/*
 * Implements ErrorStream over the host's calls; its only state is the terminal test, made once, so
 * isTerminal() costs no system call.
 */
#pragma once

#include "platform/ErrorStream.h"

namespace tidemark {

// The process's standard error, descriptor 2.
class PosixErrorStream final : public ErrorStream {
public:
    PosixErrorStream();

    bool isTerminal() const override { return m_isTerminal; }
    bool isTerminalOfInput(std::string_view inputPath) const override;
    std::size_t columns() const override;
    void write(std::string_view bytes) override;

private:
    bool m_isTerminal = false;
};

} // namespace tidemark
