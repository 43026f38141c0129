#pragma once

#include "runtime/errors/RuntimeError.h"

#include <gtest/gtest.h>

// Runs a statement and expects it to raise the run-time error `code`.
#define EXPECT_RUNTIME_ERROR(statement, expectedCode)                                              \
    do {                                                                                           \
        int raised_ = -1;                                                                          \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const ::tidemark::RuntimeError& error_) {                                         \
            raised_ = error_.code();                                                               \
        }                                                                                          \
        EXPECT_EQ(raised_, static_cast<int>(expectedCode)) << "statement: " #statement;            \
    } while (false)
