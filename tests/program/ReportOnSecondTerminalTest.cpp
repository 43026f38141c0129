// Standard output on a terminal other than the controlling one: the report arrives there as
// bytes, as on a redirected standard output, and the controlling terminal shows the screen only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

#include "support/PtyRun.h"
#include "support/TempDirectory.h"
#include "support/TerminalModes.h"

namespace tidemark {
namespace {

constexpr std::string_view NotFound = "File not found in module TIDEMARK at address 0E3F:";

TEST(ReportOnSecondTerminal, TheReportGoesToStandardOutputOnAnotherTerminal)
{
    test::TempDirectory directory;
    int secondMaster = -1;
    int secondSlave = -1;
    ASSERT_EQ(::openpty(&secondMaster, &secondSlave, nullptr, nullptr, nullptr), 0);
    PtyRun::Options options;
    options.workingDirectory = directory.path();
    options.stdoutFile = ::ttyname(secondSlave);
    PtyRun run(options);
    run.start({TIDEMARK_EXE});
    // The prompts go to standard output too; the controlling terminal shows the typing where the
    // screen's cursor stands.
    ASSERT_TRUE(run.waitForCursor(17, 10)) << run.screen().text();
    run.send("NOSUCH.CSV\r");
    ASSERT_TRUE(run.waitForCursor(19, 10)) << run.screen().text();
    run.send("OUT\r");
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 53);

    std::string second;
    char buffer[4096];
    for (;;) {
        pollfd ready{secondMaster, POLLIN, 0};
        if (::poll(&ready, 1, 200) <= 0)
            break;
        ssize_t count = ::read(secondMaster, buffer, sizeof buffer);
        if (count <= 0)
            break;
        second.append(buffer, static_cast<std::size_t>(count));
    }
    EXPECT_NE(second.find("(without extension) ? "), std::string::npos) << second;
    EXPECT_NE(second.find(NotFound), std::string::npos) << second;
    EXPECT_FALSE(run.screen().contains(NotFound)) << run.screen().text();
    expectModesAsBefore(run);
    ::close(secondSlave);
    ::close(secondMaster);
}

} // namespace
} // namespace tidemark
