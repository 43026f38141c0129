#pragma once

#include <cstdint>

namespace tidemark {

// What the error ending needs to know: the code that ends the program and the place, the step of
// the main sequence in progress.
struct ErrorState {
    // 0 for a normal end, else the error code, or the Break.
    std::uint16_t pendingCode = 0;
    // The location of the driver's call in progress.
    std::uint16_t location = 0;
    // A terminating signal that ended the program, or 0.
    int signalNumber = 0;
};

} // namespace tidemark
