#pragma once

#include <cstdint>

namespace tidemark {

// What the error ending needs to know: the code that ends the program, a terminating signal, and
// the place of an error. It is the one owner of that place: the main sequence marks each of its
// steps as the step begins, and a failure that belongs to an earlier step (a block written out
// then and handed to the host now) is placed at that step.
class ErrorState {
public:
    // 0 for a normal end, else the error code, or the Break.
    std::uint16_t pendingCode = 0;
    // A terminating signal that ended the program, or 0.
    int signalNumber = 0;

    // The location of the step that an error now would be reported at.
    std::uint16_t location() const { return m_location; }
    void setLocation(std::uint16_t location) { m_location = location; }

private:
    std::uint16_t m_location = 0;
};

} // namespace tidemark
