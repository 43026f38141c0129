// A UTF-8 character that reaches the program in two writes 100 ms apart, longer than the Esc
// delay, is one key: the character is typed, no bell rings.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

TEST(SplitCharacter, ACharacterSplitOverTwoWritesIsOneKey)
{
    test::TempDirectory directory;
    PtyRun::Options options;
    options.workingDirectory = directory.path();
    PtyRun run(options);
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
    ASSERT_TRUE(run.waitUntil([&] { return test::blockedInPoll(run.pid()); }));
    run.send("a\xc3");
    // The terminal's second write comes well after the Esc delay.
    run.waitFor([](const VtermScreen&) { return false; }, 100);
    run.send("\xa9"
             "b");
    ASSERT_TRUE(run.waitForText("including extension ? a\u00e9b")) << run.screen().text();
    EXPECT_EQ(run.screen().bellCount(), 0);
    run.kill(SIGTERM);
    EXPECT_EQ(run.waitExit().status(), 128 + SIGTERM);
}

} // namespace
} // namespace tidemark
