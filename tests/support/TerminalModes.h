#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include "support/PtyRun.h"

namespace tidemark {

// The child left its terminal in the modes it found: the flags, and the read's minimum count and
// time-out.
inline void expectModesAsBefore(const PtyRun& run)
{
    EXPECT_EQ(run.modesAfter().c_lflag, run.modesBefore().c_lflag);
    EXPECT_EQ(run.modesAfter().c_iflag, run.modesBefore().c_iflag);
    EXPECT_EQ(run.modesAfter().c_oflag, run.modesBefore().c_oflag);
    EXPECT_EQ(run.modesAfter().c_cflag, run.modesBefore().c_cflag);
    EXPECT_EQ(run.modesAfter().c_cc[VMIN], run.modesBefore().c_cc[VMIN]);
    EXPECT_EQ(run.modesAfter().c_cc[VTIME], run.modesBefore().c_cc[VTIME]);
}

} // namespace tidemark
