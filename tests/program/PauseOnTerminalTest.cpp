// The endings with a pseudo-terminal as the console: the report and the pause as shown, the keys
// that do and do not end the pause, and the terminal's modes put back on every way out.

#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <termios.h>

namespace tidemark {
namespace {

using test::TempDirectory;

constexpr std::string_view PauseText = "Hit any key to return to system";
constexpr std::string_view NotFound = "File not found in module TIDEMARK at address 0E3F:";

bool sameModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
        && a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The first row that starts with `text`, or 0.
int rowStartingWith(const VtermScreen& screen, std::string_view text)
{
    for (int row = 1; row <= screen.rows(); ++row) {
        if (screen.trimmedRow(row).starts_with(text))
            return row;
    }
    return 0;
}

// Reads the terminal until `condition` holds for the program, for up to 20 seconds. Keys are
// typed only once the program waits at its first prompt: before it set the terminal's raw mode,
// the terminal's line discipline would echo them and turn CR into LF.
bool waitUntil(PtyRun& run, bool (*condition)(pid_t))
{
    return run.waitUntil([&] { return condition(run.pid()); }, 20000);
}

class PauseOnTerminal : public ::testing::Test {
protected:
    PtyRun::Options options()
    {
        PtyRun::Options result;
        result.workingDirectory = m_dir.path();
        return result;
    }

    TempDirectory m_dir;
};

TEST_F(PauseOnTerminal, ReportEmptyLinePauseThenOnlyAKeyAfterTheDelayEndsIt)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitUntil(run, test::blockedInPoll));
    // The names, and keys typed ahead before the pause.
    run.send("NOSUCH.CSV\rOUT\rxyz");
    ASSERT_TRUE(run.waitForText(PauseText)) << run.screen().text();

    // A key while the delay runs.
    bool keyDuringDelay = false;
    if (test::blockedInSleep(run.pid())) {
        run.send("q");
        keyDuringDelay = test::blockedInSleep(run.pid());
    }
    // Then the pause waits for a key: neither the keys typed before nor the one typed during
    // the delay ended it.
    ASSERT_TRUE(waitUntil(run, test::blockedInPoll)) << run.screen().text();

    const VtermScreen& screen = run.screen();
    int reportRow = rowStartingWith(screen, NotFound);
    ASSERT_GT(reportRow, 0) << screen.text();
    EXPECT_EQ(screen.trimmedRow(reportRow + 1), "");
    EXPECT_EQ(screen.trimmedRow(reportRow + 2), PauseText);
    EXPECT_FALSE(sameModes(run.modesNow(), run.modesBefore())) << "not in raw mode while waiting";

    run.send("k");
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 53);
    EXPECT_TRUE(sameModes(run.modesAfter(), run.modesBefore()));
    // After the key, the cursor stands at the start of the row below the pause text.
    EXPECT_EQ(run.screen().cursorRow(), reportRow + 3);
    EXPECT_EQ(run.screen().cursorColumn(), 1);
    EXPECT_FALSE(m_dir.exists("OUT.DAT"));
    if (!keyDuringDelay)
        GTEST_SKIP() << "the delay was over before a key could be typed during it";
}

TEST_F(PauseOnTerminal, BreakAtThePromptPausesAndEndsWith130)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitUntil(run, test::blockedInPoll));
    run.send("abc\x03");
    ASSERT_TRUE(run.waitForText(PauseText)) << run.screen().text();
    ASSERT_TRUE(waitUntil(run, test::blockedInPoll));
    int pauseRow = rowStartingWith(run.screen(), PauseText);
    ASSERT_GT(pauseRow, 1);
    EXPECT_TRUE(run.screen().trimmedRow(pauseRow - 1).ends_with("*Break*"));
    run.send(" ");
    PtyExit exit = run.waitExit();
    EXPECT_EQ(exit.code, 130);
    EXPECT_TRUE(sameModes(run.modesAfter(), run.modesBefore()));
}

TEST_F(PauseOnTerminal, NoPauseWhenAStandardStreamIsRedirected)
{
    TempDirectory streams;
    streams.write("answers", "NOSUCH.CSV\rOUT\r");

    // Standard output to a file, keys from the terminal: the report goes into the file.
    PtyRun::Options toFile = options();
    toFile.stdoutFile = streams.file("stdout");
    PtyRun outputRedirected(toFile);
    outputRedirected.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitUntil(outputRedirected, test::blockedInPoll));
    outputRedirected.send("NOSUCH.CSV\rOUT\r");
    PtyExit exit = outputRedirected.waitExit();
    EXPECT_EQ(exit.code, 53);
    std::string written = streams.read("stdout");
    EXPECT_NE(written.find(std::string("\r\n") + std::string(NotFound)), std::string::npos);
    EXPECT_TRUE(written.ends_with("\r\n"));
    EXPECT_EQ(written.find(PauseText), std::string::npos);
    EXPECT_FALSE(outputRedirected.screen().contains("File not found"));
    EXPECT_TRUE(sameModes(outputRedirected.modesAfter(), outputRedirected.modesBefore()));

    // Answers from a file, the terminal as standard output: the report is shown, no pause.
    PtyRun::Options fromFile = options();
    fromFile.stdinFile = streams.file("answers");
    PtyRun inputRedirected(fromFile);
    inputRedirected.start({TIDEMARK_EXE});
    exit = inputRedirected.waitExit();
    EXPECT_EQ(exit.code, 53);
    EXPECT_GT(rowStartingWith(inputRedirected.screen(), NotFound), 0)
        << inputRedirected.screen().text();
    EXPECT_FALSE(inputRedirected.screen().contains(PauseText));
    EXPECT_TRUE(sameModes(inputRedirected.modesAfter(), inputRedirected.modesBefore()));
}

TEST_F(PauseOnTerminal, SignalsAtAPromptPutTheTerminalBack)
{
    const struct {
        int signal;
        bool exits; // false: dies by the signal
        int code;
    } cases[] = {
        {SIGTERM, true, 128 + SIGTERM},
        {SIGHUP, true, 128 + SIGHUP},
        {SIGSEGV, false, 0},
        {SIGBUS, false, 0},
        {SIGABRT, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        TempDirectory dir;
        PtyRun::Options o;
        o.workingDirectory = dir.path();
        // In a sanitizer build its handlers stand aside: the program's own meet the signal.
        o.environment = {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0"};
        PtyRun run(o);
        run.start({TIDEMARK_EXE});
        ASSERT_TRUE(waitUntil(run, test::blockedInPoll));
        EXPECT_FALSE(sameModes(run.modesNow(), run.modesBefore()));
        run.kill(c.signal);
        PtyExit exit = run.waitExit();
        EXPECT_EQ(exit.exited, c.exits);
        if (c.exits)
            EXPECT_EQ(exit.code, c.code);
        else
            EXPECT_EQ(exit.signal, c.signal);
        EXPECT_TRUE(sameModes(run.modesAfter(), run.modesBefore()));
        EXPECT_FALSE(run.screen().contains(PauseText));
        EXPECT_FALSE(dir.exists("OUT.DAT"));
    }
}

TEST_F(PauseOnTerminal, HangUpAtAPromptEndsWith129)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitUntil(run, test::blockedInPoll));
    run.hangUp();
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 128 + SIGHUP);
}

} // namespace
} // namespace tidemark
