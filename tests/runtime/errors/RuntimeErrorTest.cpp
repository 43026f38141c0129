/*
 * Checks that raiseError(ErrDiskFull) raises an error that carries the number 61.
 */
#include "runtime/errors/RuntimeError.h"

#include <gtest/gtest.h>

#include "support/RaisesError.h"

namespace tidemark {
namespace {

TEST(RuntimeError, CarriesItsCode)
{
    EXPECT_TRUE(raisesError(61, [] { raiseError(ErrDiskFull); }));
}

} // namespace
} // namespace tidemark
