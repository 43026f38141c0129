// The whole dialogue through the real program in a pseudo-terminal, under every kind of TERM: a
// terminfo entry, none at all (the built-in ANSI set) and the teletype of TERM=dumb. Each is
// answered and converted, and leaves the terminal as it found it.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "support/ExpectedOutput.h"
#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"
#include "support/TerminalModes.h"

namespace tidemark {
namespace {

using test::TempDirectory;

constexpr std::string_view Input = "Name,1,c,\"Street, 1\",City,ST,Job,Note\r\n";

std::string expectedOutput()
{
    return test::record({"Name", "1", "c", "Street, 1", "City", "ST", "Job", "Note"});
}

TEST(TerminalKinds, EveryTermAnswersTheDialogueAndConverts)
{
    const char* const terms[] = {"TERM=dumb", "TERM", "TERM=", "TERM=nosuchterm", "TERM=vt100",
        "TERM=xterm-256color", "TERM=linux", "TERM=screen"};
    for (const char* term : terms) {
        SCOPED_TRACE(term);
        TempDirectory directory;
        directory.write("IN.CSV", Input);
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        options.environment = {term};
        PtyRun run(options);
        run.start({TIDEMARK_EXE});
        ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
        run.send("IN.CSX");
        run.send("\x7f");
        run.send("V\r");
        ASSERT_TRUE(run.waitForText("(without extension) ? ")) << run.screen().text();
        run.send("OUT\r");
        PtyExit exit = run.waitExit();
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, 0) << run.screen().text();
        EXPECT_TRUE(run.screen().contains("including extension ? IN.CSV")) << run.screen().text();
        EXPECT_EQ(directory.read("OUT.DAT"), expectedOutput());
        expectModesAsBefore(run);
        EXPECT_TRUE(run.screen().cursorVisible());
    }
}

TEST(TerminalKinds, BreakAndThePauseWorkWithoutAUsableDescription)
{
    for (const char* term : {"TERM=dumb", "TERM", "TERM=", "TERM=nosuchterm"}) {
        SCOPED_TRACE(term);
        TempDirectory directory;
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        options.environment = {term};
        PtyRun run(options);
        run.start({TIDEMARK_EXE});
        ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
        run.send("AB\x03");
        ASSERT_TRUE(run.waitForText("Hit any key to return to system")) << run.screen().text();
        EXPECT_TRUE(run.screen().contains("? AB*Break*")) << run.screen().text();
        // Keys typed during the pause's delay are dropped; the key after it ends the pause.
        ASSERT_TRUE(run.waitUntil([&] { return test::blockedInPoll(run.pid()); }));
        run.send("k");
        PtyExit exit = run.waitExit();
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, 130);
        expectModesAsBefore(run);
        EXPECT_TRUE(run.screen().cursorVisible());
    }
}

TEST(TerminalKinds, KeysTypedBeforeTheStartGiveBothAnswers)
{
    TempDirectory directory;
    directory.write("IN.CSV", Input);
    PtyRun::Options options;
    options.workingDirectory = directory.path();
    PtyRun run(options);
    // The program starts only once the keys have passed the terminal's cooked line discipline,
    // which turned each Enter into LF.
    run.startFunction([] {
        sigset_t go;
        sigemptyset(&go);
        sigaddset(&go, SIGUSR1);
        sigprocmask(SIG_BLOCK, &go, nullptr);
        if (::write(1, "ready\r\n", 7) != 7)
            return 126;
        int signal = 0;
        sigwait(&go, &signal);
        sigprocmask(SIG_UNBLOCK, &go, nullptr);
        ::execl(TIDEMARK_EXE, TIDEMARK_EXE, static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_TRUE(run.waitForText("ready"));
    run.send("IN.CSV\rOUT\r");
    // The cooked terminal echoes what it queued.
    ASSERT_TRUE(run.waitForText("OUT")) << run.screen().text();
    run.kill(SIGUSR1);
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0) << run.screen().text();
    EXPECT_TRUE(run.screen().contains("including extension ? IN.CSV")) << run.screen().text();
    EXPECT_TRUE(run.screen().contains("(without extension) ? OUT")) << run.screen().text();
    EXPECT_EQ(directory.read("OUT.DAT"), expectedOutput());
}

} // namespace
} // namespace tidemark
