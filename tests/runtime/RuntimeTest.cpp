#include "runtime/Runtime.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/PosixHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemorySignalSource.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "platform/twins/MemoryTerminal.h"
#include "runtime/console/TerminalDisplay.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

constexpr std::string_view Clear = "\x1b[H\x1b[2J";

// A run-time on a terminal in memory, its screen in use and painted once.
struct RuntimeOnTerminal {
    RuntimeOnTerminal()
    {
        runtime.screen().setDisplay(&display);
        runtime.screen().clearScreen();
        runtime.screen().putString("shown");
        runtime.screen().flush();
        terminal.takeWritten();
    }

    test::TempDirectory directory;
    MemoryTerminal terminal;
    MemoryStandardStreams streams{"", true, true};
    PosixHostFiles files;
    ManualClock clock;
    MemorySignalSource signals;
    TerminalDisplay display{terminal, "xterm-256color", true, &signals};
    Runtime runtime{
        Runtime::Platform{&terminal, streams, files, clock, directory.path(), &signals}};
};

// After a stop the shell has had the terminal: the whole screen is painted again in whatever the
// program does, a wait of the host layer or the conversion between two records.
TEST(Runtime, TheReturnFromAStopPaintsTheWholeScreenAgainInAWaitAndBetweenRecords)
{
    {
        SCOPED_TRACE("a wait woken by the return from a stop");
        RuntimeOnTerminal context;
        context.signals.resume();
        std::string painted = context.terminal.takeWritten();
        EXPECT_NE(painted.find(Clear), std::string::npos) << painted;
        EXPECT_NE(painted.find("shown"), std::string::npos) << painted;
    }
    {
        SCOPED_TRACE("the conversion between two records");
        RuntimeOnTerminal context;
        context.signals.resize();
        context.runtime.checkStopRequest();
        EXPECT_NE(context.terminal.takeWritten().find(Clear), std::string::npos);
        context.runtime.checkStopRequest();
        EXPECT_EQ(context.terminal.takeWritten(), "") << "painted again once";
    }
}

} // namespace
} // namespace tidemark
