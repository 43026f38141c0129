#include "runtime/errors/RuntimeError.h"

#include <gtest/gtest.h>

namespace tidemark {
namespace {

TEST(RuntimeError, CarriesItsCode)
{
    try {
        raiseError(ErrDiskFull);
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), 61);
    }
}

} // namespace
} // namespace tidemark
