// SIGTSTP and SIGCONT in every state of the dialogue that is not a prompt: the pause, the wait
// for an input FIFO's writer, the open of an output FIFO, CON input from the terminal and the
// conversion. While the program is stopped the shell has the terminal in its own modes; at once
// after SIGCONT the terminal is raw again (its modes read back) and the screen painted again, and
// the pause still ends at one key.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"
#include "support/TerminalModes.h"

namespace tidemark {
namespace {

using test::TempDirectory;

// The terminal is raw and painted again this soon after SIGCONT: at once, not at a later prompt.
constexpr int ResumeDeadlineMs = 500;
constexpr std::string_view PauseText = "Hit any key to return to system";
// The clear that starts a full repaint.
constexpr std::string_view Clear = "\x1b[H\x1b[2J";

bool stopped(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    char state = 0;
    int fields = std::fscanf(file, "%*d (%*[^)]) %c", &state);
    std::fclose(file);
    return fields == 1 && state == 'T';
}

// The program as a shell with job control runs it: in a process group of its own in the
// terminal's foreground, under a session leader that waits for it, so that SIGTSTP stops it (a
// session leader's own group would be orphaned, and the system would discard the stop). Gives the
// program's process id.
pid_t startAsJob(PtyRun& run, const TempDirectory& directory)
{
    std::string pidFile = directory.file("JOB.PID");
    run.startFunction([pidFile] {
        int go[2] = {-1, -1};
        if (::pipe(go) != 0)
            return 126;
        pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            char byte = 0;
            // Started only once its group is the terminal's foreground.
            if (::read(go[0], &byte, 1) != 1)
                _exit(126);
            ::execl(TIDEMARK_EXE, TIDEMARK_EXE, static_cast<char*>(nullptr));
            _exit(127);
        }
        ::setpgid(job, job);
        ::tcsetpgrp(0, job);
        std::FILE* file = std::fopen(pidFile.c_str(), "w");
        std::fprintf(file, "%d\n", static_cast<int>(job));
        std::fclose(file);
        if (::write(go[1], "g", 1) != 1)
            return 126;
        int status = 0;
        while (::waitpid(job, &status, 0) < 0 && errno == EINTR) { }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    });
    pid_t job = -1;
    run.waitUntil([&] {
        std::FILE* file = std::fopen(pidFile.c_str(), "r");
        if (!file)
            return false;
        int pid = -1;
        bool read = std::fscanf(file, "%d", &pid) == 1;
        std::fclose(file);
        job = read ? pid : -1;
        return read;
    });
    return job;
}

bool raw(const termios& modes)
{
    return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

enum class State { Pause, InputFifo, OutputFifoOpen, ConsoleInput, Conversion };

struct SuspendCase {
    const char* name;
    State state;
    const char* answers;
};

constexpr SuspendCase SuspendCases[] = {
    {"the pause", State::Pause, "NOSUCH.CSV\rOUT\r"},
    {"a wait for the writer of an input FIFO", State::InputFifo, "IN.FIF\rOUT\r"},
    {"the open of an output FIFO with no reader", State::OutputFifoOpen, "IN.CSV\rFIFO\r"},
    {"CON input from the terminal", State::ConsoleInput, "CON\rOUT\r"},
    {"the conversion of an endless input", State::Conversion, "ZERO.DAT\rOUT\r"},
};

TEST(Suspend, AfterSigcontTheTerminalIsRawAndPaintedAgainAtOnceInEveryState)
{
    for (const SuspendCase& c : SuspendCases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        directory.write("IN.CSV", "a,b,c,d,e,f,g,h\r\n");
        ::mkfifo(directory.file("IN.FIF").c_str(), 0600);
        ::mkfifo(directory.file("FIFO.DAT").c_str(), 0600);
        ASSERT_EQ(::symlink("/dev/zero", directory.file("ZERO.DAT").c_str()), 0);
        PtyRun::Options options;
        options.workingDirectory = directory.path();
        PtyRun run(options);
        pid_t job = startAsJob(run, directory);
        ASSERT_GT(job, 0);
        ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
        ASSERT_TRUE(run.waitUntil([&] { return test::blockedInPoll(job); }));
        run.send(c.answers);
        ASSERT_TRUE(run.waitUntil([&] {
            switch (c.state) {
            case State::Pause:
                return run.screen().contains(PauseText) && test::blockedInPoll(job);
            case State::OutputFifoOpen:
                return run.screen().contains("FIFO") && test::blockedInPoll(job);
            case State::Conversion:
                return directory.exists("OUT.DAT");
            default:
                return directory.exists("OUT.DAT") && test::blockedInPoll(job);
            }
        })) << run.screen().text();

        ::kill(job, SIGTSTP);
        ASSERT_TRUE(run.waitUntil([&] { return stopped(job); }));
        EXPECT_FALSE(raw(run.modesNow())) << "the modes go back to the shell for the stop";
        // The shell's own modes while the program is stopped.
        run.setModes(run.modesBefore());
        std::size_t seen = run.output().size();
        ::kill(job, SIGCONT);
        EXPECT_TRUE(run.waitUntil(
            [&] {
                return raw(run.modesNow()) && run.output().find(Clear, seen) != std::string::npos;
            },
            ResumeDeadlineMs))
            << "raw " << raw(run.modesNow()) << ", painted again "
            << (run.output().find(Clear, seen) != std::string::npos);

        if (c.state == State::Pause) {
            // One key, with no Enter, ends the pause.
            run.send("x");
            PtyExit exit = run.waitExit(ResumeDeadlineMs);
            EXPECT_TRUE(exit.exited) << "the pause did not end at one key";
            EXPECT_EQ(exit.status(), 53);
        } else {
            ::kill(job, SIGTERM);
            PtyExit exit = run.waitExit(ResumeDeadlineMs);
            EXPECT_EQ(exit.status(), 128 + SIGTERM);
        }
        expectModesAsBefore(run);
    }
}

} // namespace
} // namespace tidemark
