// "*Break*" and the pause on the text window's last row, through the real program in a
// pseudo-terminal: they move as DOS's teletype output does, which knows no text window. A line
// end goes down into the key line's row, and a line end there scrolls the whole screen.

#include <gtest/gtest.h>

#include <string>

#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

constexpr std::string_view Question = "Enter DELIMITED file name including extension ? ";
constexpr std::string_view PauseText = "Hit any key to return to system";
constexpr std::string_view KeyLabels = " 5       6       7       8       9       10";

TEST(BreakOnLastRow, BreakAndThePauseScrollTheWholeScreen)
{
    const struct {
        const char* name;
        bool keyLabels;
        // Rows 23 to 25 while the pause waits, and once it has ended.
        std::string pausing[3];
        std::string ended[3];
    } cases[] = {
        {"without key labels", false,
            {"Redo from start", std::string(Question) + "xy*Break*", std::string(PauseText)},
            {std::string(Question) + "xy*Break*", std::string(PauseText), ""}},
        {"over the key labels", true,
            {"Redo from start", std::string(Question) + "xy*Break*",
                std::string(PauseText) + std::string(KeyLabels)},
            {std::string(Question) + "xy*Break*", std::string(PauseText) + std::string(KeyLabels),
                ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory directory;
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        PtyRun run(options);
        run.start({TIDEMARK_EXE});
        // Three answers with a comma are asked again, each below the last: the fourth question
        // stands on row 24, the window's last.
        for (int answer = 0; answer < 3; ++answer) {
            ASSERT_TRUE(run.waitForText(Question)) << run.screen().text();
            run.send("a,b\r");
        }
        ASSERT_TRUE(run.waitForCursor(24, static_cast<int>(Question.size()) + 1))
            << run.screen().text();
        if (c.keyLabels)
            run.send("\x14");
        run.send("xy\x03");
        ASSERT_TRUE(run.waitForText(PauseText)) << run.screen().text();
        ASSERT_TRUE(run.waitUntil([&] { return test::blockedInPoll(run.pid()); }));
        for (int row = 23; row <= 25; ++row)
            EXPECT_EQ(run.screen().trimmedRow(row), c.pausing[row - 23]) << "row " << row;
        run.send("k");
        PtyExit exit = run.waitExit();
        EXPECT_EQ(exit.code, 130);
        for (int row = 23; row <= 25; ++row)
            EXPECT_EQ(run.screen().trimmedRow(row), c.ended[row - 23]) << "row " << row;
        EXPECT_EQ(run.screen().cursorRow(), 25);
        EXPECT_EQ(run.screen().cursorColumn(), 1);
    }
}

} // namespace
} // namespace tidemark
