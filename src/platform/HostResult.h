#pragma once

#include "platform/HostError.h"

namespace tidemark {

// What a host call gives back: its value, or the reason it failed (and then a value of no
// meaning).
template <typename T> struct HostResult {
    T value{};
    HostError error = HostError::None;

    bool failed() const { return error != HostError::None; }
};

} // namespace tidemark
