/*
 * Runs a terminal in a child process on a pseudo-terminal and checks it from both ends. The child
 * reports through its exit code, through text it prints on the terminal or, once the terminal is
 * gone, through a file; the parent plays the user, sending keys, signals and a hang-up and reading
 * the screen and line modes. The printed words also keep the two in step: the parent waits for a
 * word such as "cooked" or "ready" before it acts, since keys or signals sent earlier would meet
 * the child in the wrong mode.
 */
#include "platform/PosixTerminal.h"

#include "platform/PosixSignalSource.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/console/TerminalPainter.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

// The carriage return is explicit, so the next line starts at the left edge whatever the current
// mode does with a line feed.
void say(Terminal& terminal, const std::string& text)
{
    terminal.write(text + "\r\n");
}

// Turns a result of readByte into text that can be compared on the screen. The named outcomes are
// told apart first; what remains is a byte, printed as two hex digits, so 'a' gives "61" and Enter
// gives "0D".
std::string describe(int result)
{
    switch (result) {
    case Terminal::TimedOut:
        return "timed-out";
    case Terminal::Interrupted:
        return "interrupted";
    case Terminal::Closed:
        return "closed";
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", result);
    return hex;
}

TEST(PosixTerminal, OpensTheControllingTerminalWithItsEntry)
{
    PtyRun::Options options;
    options.rows = 30;
    options.columns = 100;
    PtyRun run(options);
    run.startFunction([] {
        auto terminal = PosixTerminal::open();
        if (!terminal)
            return 1;
        Terminal::Size size = terminal->size();
        // Capabilities are compared here and shown as 1 or 0, because writing a sequence such as
        // cup itself would make the screen act on it. The made-up name kLFT9 has to give an empty
        // string, hence none=0.
        say(*terminal,
            "name=" + terminal->name() + " size=" + std::to_string(size.rows) + "x"
                + std::to_string(size.columns)
                + " xenl=" + std::to_string(terminal->hasFlag("xenl"))
                + " cup=" + std::to_string(terminal->capability("cup") == "\x1b[%i%p1%d;%p2%dH")
                + " Ss=" + std::to_string(!terminal->capability("Ss").empty())
                + " none=" + std::to_string(terminal->capability("kLFT9").size())
                + " utf8=" + std::to_string(PosixTerminal::localeIsUtf8()));
        return 0;
    });
    EXPECT_EQ(run.waitExit().code, 0);
    EXPECT_TRUE(
        run.screen().contains("name=xterm-256color size=30x100 xenl=1 cup=1 Ss=1 none=0 utf8=1"))
        << run.screen().text();
}

// The child's exit code names the check that failed: 1 for no terminal, 2 for the kind, 3 for cup
// or am, 4 for bel.
TEST(PosixTerminal, ATerminalWithoutAUsableDescriptionHasTheBuiltInSetOrIsATeletype)
{
    // An entry of its own without cursor addressing, compiled where terminfo looks first.
    test::TempDirectory directory;
    // The entry has am but no cup, so it can be found and still has to be turned down for the
    // built-in set.
    directory.write("nocup.src", "nocup|a printing terminal,\n\tam, cols#80, bel=^G, cr=\\r,\n");
    std::string compile
        = "tic -o " + directory.path() + " " + directory.file("nocup.src") + " 2>/dev/null";
    // Where tic is missing or fails, the nocup case is skipped; the other cases don't depend on
    // the compiled entry.
    bool compiled = std::system(compile.c_str()) == 0;

    const std::string ansiCup = "\x1b[%i%p1%d;%p2%dH";
    // TERM without an equals sign and TERM with an empty value are separate cases with the same
    // outcome. The vt100 row expects the padding mark $<5> to be still in the string, so
    // capability returns the entry's text unprocessed.
    const struct {
        std::string term;
        PosixTerminal::Kind kind;
        std::string cup;
        bool am;
    } cases[] = {
        {"TERM=dumb", PosixTerminal::Kind::Teletype, "", false},
        {"TERM", PosixTerminal::Kind::BuiltInAnsi, ansiCup, true},
        {"TERM=", PosixTerminal::Kind::BuiltInAnsi, ansiCup, true},
        {"TERM=no-such-terminal-here", PosixTerminal::Kind::BuiltInAnsi, ansiCup, true},
        {"TERM=nocup", PosixTerminal::Kind::BuiltInAnsi, ansiCup, true},
        {"TERM=xterm-256color", PosixTerminal::Kind::Described, ansiCup, true},
        {"TERM=vt100", PosixTerminal::Kind::Described, "\x1b[%i%p1%d;%p2%dH$<5>", true},
    };
    for (const auto& c : cases) {
        if (c.term == "TERM=nocup" && !compiled)
            continue;
        SCOPED_TRACE(c.term);
        PtyRun::Options options;
        // This directory holds at most the nocup entry, so xterm-256color and vt100 have to be
        // found in the places searched after it.
        options.environment = {c.term, "TERMINFO=" + directory.path()};
        PtyRun run(options);
        run.startFunction([&c] {
            auto terminal = PosixTerminal::open();
            if (!terminal)
                return 1;
            if (terminal->kind() != c.kind)
                return 2;
            if (terminal->capability("cup") != c.cup || terminal->hasFlag("am") != c.am)
                return 3;
            return terminal->capability("bel") == "\a" || terminal->capability("bel") == "^G" ? 0
                                                                                              : 4;
        });
        EXPECT_EQ(run.waitExit().code, 0);
    }
}

// A process in a session of its own has no controlling terminal: the terminal on its standard
// input serves instead, under an open of its own; with none there, there is no terminal.
TEST(PosixTerminal, WithoutAControllingTerminalTheTerminalOnStandardInputServes)
{
    for (bool inputIsTerminal : {false, true}) {
        SCOPED_TRACE(inputIsTerminal ? "standard input a terminal" : "standard input /dev/null");
        int master = -1;
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A forked child does not lead its process group, so setsid succeeds and leaves it
            // without a controlling terminal.
            setsid();
            int input = inputIsTerminal ? slave : ::open("/dev/null", O_RDONLY);
            dup2(input, 0);
            auto terminal = PosixTerminal::open();
            // The child leaves by _exit in each branch, so it never returns into the test runner
            // it was forked with or flushes output buffers copied from the parent.
            if (!inputIsTerminal)
                _exit(terminal ? 1 : 0);
            if (!terminal)
                _exit(2);
            struct stat shown { };
            struct stat typed { };
            fstat(terminal->descriptor(), &shown);
            fstat(slave, &typed);
            // Equal device numbers show that it is the same terminal, and a descriptor other than
            // 0 shows that it was opened anew and not borrowed from standard input.
            _exit(shown.st_rdev == typed.st_rdev && terminal->descriptor() != 0 ? 0 : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ::close(master);
        ::close(slave);
    }
}

// Keys read while the terminal is cooked have passed its line discipline, which made Enter LF:
// an LF from it is Enter.
TEST(PosixTerminal, AnLfFromACookedTerminalIsEnter)
{
    PtyRun run;
    run.startFunction([] {
        auto terminal = PosixTerminal::open();
        if (!terminal)
            return 1;
        say(*terminal, "cooked");
        std::string typed;
        // In cooked mode neither byte arrives before Enter completes the line. The line then holds
        // 61 0A, and the second read has to give 0D.
        for (int i = 0; i < 2; ++i)
            typed += describe(terminal->readByte(-1)) + " ";
        say(*terminal, "typed: " + typed);
        return 0;
    });
    ASSERT_TRUE(run.waitForText("cooked"));
    run.send("a\r");
    EXPECT_TRUE(run.waitForText("typed: 61 0D")) << run.screen().text();
    EXPECT_EQ(run.waitExit().code, 0);
}

TEST(PosixTerminal, RawModeKeepsTypeAheadAndDeliversControlBytes)
{
    PtyRun run;
    run.startFunction([] {
        sigset_t go;
        sigemptyset(&go);
        sigaddset(&go, SIGUSR1);
        // Blocked before "cooked" is printed: a SIGUSR1 that comes before sigwait stays pending,
        // where its default action would kill the child.
        sigprocmask(SIG_BLOCK, &go, nullptr);
        auto terminal = PosixTerminal::open();
        if (!terminal)
            return 1;
        say(*terminal, "cooked");
        int signal = 0;
        // Holds the child in cooked mode until the parent has seen the echo of "ab", so both bytes
        // are already queued when the mode changes. A mode change that flushed input would lose
        // them.
        sigwait(&go, &signal);
        terminal->enterRawMode();
        std::string typed;
        // A wait of 0 takes only what is already there; the first negative result, here the
        // time-out, ends the loop.
        for (int result = terminal->readByte(0); result >= 0; result = terminal->readByte(0))
            typed += describe(result) + " ";
        say(*terminal, "ahead: " + typed);
        // Each read replaces the one before, so only the third byte, 1A, is shown. Getting that
        // far proves that 03 and 13 were delivered as well.
        for (int i = 0; i < 3; ++i)
            typed = describe(terminal->readByte(-1));
        say(*terminal, "last: " + typed + " then " + describe(terminal->readByte(0)));
        terminal->restoreMode();
        // The second call checks that restoring an already restored terminal does no harm.
        terminal->restoreMode();
        say(*terminal, "restored");
        return 0;
    });
    ASSERT_TRUE(run.waitForText("cooked"));
    run.send("ab");
    ASSERT_TRUE(run.waitForText("ab")) << "echoed by the line discipline";
    run.kill(SIGUSR1);
    ASSERT_TRUE(run.waitForText("ahead: 61 62 ")) << run.screen().text();
    // The child is now blocked in its first wait for a control byte, so the modes read here are
    // those of raw mode.
    termios raw = run.modesNow();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0U);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0U);
    // Ctrl-C, Ctrl-S and Ctrl-Z: with ISIG or IXON still on, they would interrupt, stop output or
    // suspend instead of arriving as bytes.
    run.send("\x03\x13\x1a");
    EXPECT_TRUE(run.waitForText("last: 1A then timed-out")) << run.screen().text();
    EXPECT_EQ(run.waitExit().code, 0);
    EXPECT_TRUE(run.screen().contains("restored"));
    EXPECT_EQ(run.modesAfter().c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
}

TEST(PosixTerminal, SignalWakesTheKeyWait)
{
    PtyRun run;
    run.startFunction([] {
        PosixSignalSource signals;
        auto terminal = PosixTerminal::open(&signals);
        if (!terminal)
            return 1;
        terminal->enterRawMode();
        say(*terminal, "waiting");
        std::string first = describe(terminal->readByte(-1));
        // One signal is reported once: after "interrupted", the next read finds nothing pending
        // and times out.
        std::string second = describe(terminal->readByte(0));
        say(*terminal, "woken: " + first + " " + second);
        return 0;
    });
    ASSERT_TRUE(run.waitForText("waiting"));
    // SIGWINCH is ignored by default, so the wait ends only if the signal source passed to open
    // catches it.
    run.kill(SIGWINCH);
    EXPECT_TRUE(run.waitForText("woken: interrupted timed-out")) << run.screen().text();
    EXPECT_EQ(run.waitExit().code, 0);
}

TEST(PosixTerminal, HangUpClosesTheKeySource)
{
    test::TempDirectory directory;
    std::string result = directory.file("result");
    PtyRun run;
    run.startFunction([result] {
        // The hang-up also sends SIGHUP, whose default action would end the child before it could
        // see the closed terminal.
        std::signal(SIGHUP, SIG_IGN);
        auto terminal = PosixTerminal::open();
        if (!terminal)
            return 1;
        terminal->enterRawMode();
        say(*terminal, "ready");
        std::string first = describe(terminal->readByte(-1));
        // Closed has to be a lasting state: a second read without a time limit must return at
        // once, too.
        std::string again = describe(terminal->readByte(-1));
        terminal->write("after the hang-up"); // must not fail or block
        FILE* out = std::fopen(result.c_str(), "w");
        std::fprintf(out, "%s %s", first.c_str(), again.c_str());
        std::fclose(out);
        return 0;
    });
    ASSERT_TRUE(run.waitForText("ready"));
    run.hangUp();
    EXPECT_EQ(run.waitExit().code, 0);
    EXPECT_EQ(directory.read("result"), "closed closed");
}

TEST(PosixTerminal, FatalSignalRestoresModeAndCursor)
{
    PtyRun run;
    run.startFunction([] {
        PosixSignalSource signals;
        auto terminal = PosixTerminal::open(&signals);
        if (!terminal)
            return 1;
        TerminalPainter painter(
            TerminalPainter::Capabilities::fromTerminal(*terminal, terminal->name()), true);
        // Set before raw mode begins, so a signal at any later point finds it ready. The added
        // word shows the parent that the sequence was really written.
        terminal->setEmergencyRestore(painter.restoreSequence() + "restored\r\n");
        terminal->enterRawMode();
        ScreenFrame frame;
        frame.cursorShape = CursorShape::Underline;
        terminal->write(painter.paint(frame, terminal->size()));
        // The first frame changes the cursor's shape and this one hides it, so the restore has two
        // separate changes to undo.
        frame.cursorShape = CursorShape::Hidden;
        terminal->write(painter.paint(frame, terminal->size()));
        say(*terminal, "raw");
        // abort runs no destructors, so the modes and the cursor can come back only through the
        // handling of the signal.
        std::abort();
    });
    ASSERT_TRUE(run.waitForText("raw"));
    PtyExit exit = run.waitExit();
    // The handling must not swallow the signal: the parent still has to see a death by SIGABRT.
    EXPECT_EQ(exit.signal, SIGABRT);
    EXPECT_TRUE(run.screen().contains("restored")) << run.screen().text();
    EXPECT_TRUE(run.screen().cursorVisible());
    EXPECT_EQ(run.screen().cursorShape(), VtermScreen::ShapeBlock);
    tcflag_t cooked = ICANON | ECHO | ISIG;
    // Checked against fixed bits first, since the comparison with modesBefore alone would also
    // pass if the terminal had been raw from the start.
    EXPECT_EQ(run.modesAfter().c_lflag & cooked, cooked);
    EXPECT_EQ(run.modesAfter().c_lflag, run.modesBefore().c_lflag);
    EXPECT_EQ(run.modesAfter().c_iflag, run.modesBefore().c_iflag);
}

} // namespace
} // namespace tidemark
