#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "runtime/errors/RuntimeError.h"

namespace tidemark {

// Runs `call` and succeeds when it raises RuntimeError `code`; the failure names what happened
// instead.
template <typename Call>::testing::AssertionResult raisesError(std::uint16_t code, Call&& call)
{
    try {
        call();
    } catch (const RuntimeError& error) {
        if (error.code() == code)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "raised error " << error.code() << " instead of " << code;
    }
    return ::testing::AssertionFailure() << "raised nothing instead of error " << code;
}

} // namespace tidemark
