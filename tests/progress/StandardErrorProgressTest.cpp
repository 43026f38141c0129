// The progress line on standard error: drawn over itself in place and erased without a trace.

#include "progress/StandardErrorProgress.h"

#include "platform/twins/MemoryErrorStream.h"

#include <gtest/gtest.h>

namespace tidemark {
namespace {

TEST(StandardErrorProgress, RedrawsInPlaceAndLeavesNothingBehind)
{
    MemoryErrorStream stream(true, 40);
    StandardErrorProgress progress(stream);
    EXPECT_EQ(progress.columns(), 39u);
    progress.show("12345678");
    progress.show("1234");
    progress.show("123456");
    progress.erase();
    EXPECT_EQ(stream.written(), "\r12345678\r1234    \r123456\r      \r");
}

} // namespace
} // namespace tidemark
