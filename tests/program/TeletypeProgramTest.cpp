// The dialogue on a terminal that cannot move its cursor (TERM=dumb), read back through a
// terminal emulator: an edit of an answer longer than the row leaves the prompt and the whole
// answer on the last line, the key labels are never drawn, and the program ends on a fresh line.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/ExpectedOutput.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"
#include "support/TerminalModes.h"

namespace tidemark {
namespace {

constexpr std::string_view FirstPrompt
    = "         Enter DELIMITED file name including extension ? ";

PtyRun::Options teletype(const test::TempDirectory& directory)
{
    PtyRun::Options options;
    options.workingDirectory = directory.path();
    options.environment = {"TERM=dumb"};
    return options;
}

// The last row of the terminal that holds anything.
std::string lastLine(const VtermScreen& screen)
{
    for (int row = screen.rows(); row >= 1; --row) {
        if (!screen.trimmedRow(row).empty())
            return screen.trimmedRow(row);
    }
    return {};
}

TEST(TeletypeProgram, AnEditOfAnAnswerLongerThanTheRowLeavesPromptAndAnswerOnTheLastLine)
{
    test::TempDirectory directory;
    PtyRun run(teletype(directory));
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(run.waitForText(FirstPrompt)) << run.screen().text();
    // 24 characters: the last one runs on into the next row.
    run.send("abcdefghijklmnopqrstuvwx");
    ASSERT_TRUE(run.waitFor([](const VtermScreen& s) { return lastLine(s) == "x"; }))
        << run.screen().text();
    // Three Backspaces, one key at a time, the second of them back into the prompt's row.
    run.send("\x7f");
    ASSERT_TRUE(run.waitFor([](const VtermScreen& s) { return lastLine(s) != "x"; }))
        << run.screen().text();
    const std::string shorter = std::string(FirstPrompt) + "abcdefghijklmnopqrstuv";
    run.send("\x7f");
    EXPECT_TRUE(run.waitFor([&](const VtermScreen& s) { return lastLine(s) == shorter; }))
        << run.screen().text();
    run.send("\x7f");
    run.send("Z");
    const std::string expected = std::string(FirstPrompt) + "abcdefghijklmnopqrstuZ";
    EXPECT_TRUE(run.waitFor([&](const VtermScreen& s) { return lastLine(s) == expected; }))
        << run.screen().text();
    run.kill(SIGTERM);
    EXPECT_EQ(run.waitExit().status(), 128 + SIGTERM);
    expectModesAsBefore(run);
}

TEST(TeletypeProgram, WithTheKeyLabelsOnTheProgramEndsAtColumnOne)
{
    test::TempDirectory directory;
    directory.write("IN.CSV", "a,b,c,d,e,f,g,h\r\n");
    PtyRun run(teletype(directory));
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(run.waitForText(FirstPrompt)) << run.screen().text();
    // Ctrl-T turns the key labels on, and later off at the end: neither shows.
    run.send("\x14IN.CSV\r");
    ASSERT_TRUE(run.waitForText("(without extension) ? ")) << run.screen().text();
    run.send("OUT\r");
    PtyExit exit = run.waitExit();
    EXPECT_EQ(exit.status(), 0) << run.screen().text();
    EXPECT_EQ(run.screen().cursorColumn(), 1) << run.screen().text();
    EXPECT_EQ(lastLine(run.screen()), "         Enter output file name (without extension) ? OUT")
        << run.screen().text();
    EXPECT_EQ(directory.read("OUT.DAT"), test::record({"a", "b", "c", "d", "e", "f", "g", "h"}));
    expectModesAsBefore(run);
}

} // namespace
} // namespace tidemark
