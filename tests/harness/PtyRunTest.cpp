/*
 * Runs shell commands, and one function, as the child of a pseudo-terminal and checks what they
 * leave behind: the painted screen, the exit status, the output file and the terminal modes. Each
 * test starts its child, may steer it with keys, a new size or a signal, and calls waitExit to
 * learn how it ended. A test that acts while the child runs first waits for text the child prints,
 * so the child is known to have got that far.
 */
#include "support/PtyRun.h"

#include <gtest/gtest.h>

#include <csignal>

#include "support/TempDirectory.h"

namespace tidemark {
namespace {

PtyRun::Options in(const test::TempDirectory& directory)
{
    PtyRun::Options options;
    options.workingDirectory = directory.path();
    return options;
}

TEST(PtyRun, ReadsBackWhatTheChildPaintedAndItsExitCode)
{
    PtyRun run;
    // The text starts at row 5, column 10, so nine blanks precede it; "hello " fills columns 10 to
    // 15 and the three octal bytes, one UTF-8 character, land in column 16.
    run.start({"/bin/sh", "-c",
        "printf '\\033[5;10Hhello \\342\\230\\272\\033[?25l\\007\\033[4 q\\033[17;58H'; exit 3"});
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 3);
    EXPECT_EQ(run.screen().trimmedRow(5), "         hello ☺");
    EXPECT_EQ(run.screen().codePoint(5, 16), U'☺');
    EXPECT_EQ(run.screen().cursorRow(), 17);
    EXPECT_EQ(run.screen().cursorColumn(), 58);
    EXPECT_FALSE(run.screen().cursorVisible());
    EXPECT_EQ(run.screen().cursorShape(), VtermScreen::ShapeUnderline);
    EXPECT_EQ(run.screen().bellCount(), 1);
}

TEST(PtyRun, GivesTheChildItsDirectoryEnvironmentAndFiles)
{
    test::TempDirectory directory;
    directory.write("answers", "typed line\n");
    PtyRun::Options options = in(directory);
    options.stdinFile = directory.file("answers");
    options.stdoutFile = directory.file("out");
    // An entry without an equals sign removes the variable, so the shell falls back to nohome.
    options.environment = {"EXTRA=yes", "HOME"};
    PtyRun run(options);
    // Input and output are files here, so the child paints through /dev/tty, and stty, which asks
    // about its standard input, needs the same redirection.
    run.start({"/bin/sh", "-c",
        "read line; echo \"stdout $line\"; "
        "echo \"tty $(pwd) $TERM $LANG $EXTRA ${HOME:-nohome} $(stty size </dev/tty)\" >/dev/tty"});
    EXPECT_EQ(run.waitExit().code, 0);
    EXPECT_EQ(directory.read("out"), "stdout typed line\n");
    std::string expected = "tty " + directory.path() + " xterm-256color C.UTF-8 yes nohome 25 80";
    EXPECT_TRUE(run.screen().contains(expected)) << run.screen().text();
}

TEST(PtyRun, KeysResizeAndSignals)
{
    PtyRun run;
    run.start({"/bin/sh", "-c", "echo ready; read line; echo \"[$line] $(stty size)\"; read x"});
    ASSERT_TRUE(run.waitForText("ready"));
    // The resize must come before the keys: the child runs stty only once its read has a full
    // line, and so reports 30 100. The last read keeps it alive for the signal.
    run.resize(30, 100);
    run.send("abc\r");
    EXPECT_TRUE(run.waitForText("[abc] 30 100")) << run.screen().text();
    run.kill(SIGTERM);
    PtyExit exit = run.waitExit();
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(exit.signal, SIGTERM);
}

TEST(PtyRun, ModesBeforeAndAfterTheChild)
{
    PtyRun run;
    run.start({"/bin/sh", "-c", "stty raw -echo; echo raw; read x; stty sane; echo done"});
    ASSERT_TRUE(run.waitForText("raw"));
    // The child printed "raw" after stty and now sits in its read, so the modes cannot change
    // under this look.
    termios during = run.modesNow();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0U);
    run.send("\n"); // raw: no CR to LF mapping
    EXPECT_EQ(run.waitExit().code, 0);
    termios before = run.modesBefore();
    termios after = run.modesAfter();
    tcflag_t checked = ICANON | ECHO | ISIG | IEXTEN;
    EXPECT_EQ(before.c_lflag & checked, checked);
    EXPECT_EQ(after.c_lflag & checked, checked);
    EXPECT_EQ(after.c_iflag & ICRNL, ICRNL);
}

TEST(PtyRun, RunsAFunctionWithDefaultSignals)
{
    PtyRun run;
    run.startFunction([] {
        sigset_t blocked;
        sigprocmask(SIG_SETMASK, nullptr, &blocked);
        struct sigaction action { };
        sigaction(SIGINT, nullptr, &action);
        bool clean = sigisemptyset(&blocked) && action.sa_handler == SIG_DFL;
        return clean ? 7 : 1;
    });
    EXPECT_EQ(run.waitExit().code, 7);
}

} // namespace
} // namespace tidemark
