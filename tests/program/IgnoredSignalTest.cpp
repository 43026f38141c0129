// A signal that is ignored when the program starts stays ignored: SIGHUP under nohup, SIGINT as a
// shell without job control leaves it to a background job. Sent while the run waits for more
// input, it leaves the run going, in both faces, to a complete output and status 0.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ExpectedOutput.h"
#include "support/ProgramProcess.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using test::TempDirectory;

constexpr std::string_view FirstRecord = "a,b,c,d,e,f,g,h\r\n";
constexpr std::string_view SecondRecord = "i,j,k,l,m,n,o,p\r\n";

struct IgnoredCase {
    const char* name;
    int signal;
    std::vector<std::string> launcher; // starts the program with the signal ignored
    bool dialogue;
};

const IgnoredCase IgnoredCases[] = {
    {"dialogue under nohup, SIGHUP", SIGHUP, {"/usr/bin/nohup"}, true},
    {"command line under nohup, SIGHUP", SIGHUP, {"/usr/bin/nohup"}, false},
    {"dialogue with SIGINT ignored, SIGINT", SIGINT, {"/usr/bin/env", "--ignore-signal=INT"}, true},
    {"command line with SIGINT ignored, SIGINT", SIGINT, {"/usr/bin/env", "--ignore-signal=INT"},
        false},
};

TEST(IgnoredSignal, ASignalIgnoredAtTheStartLeavesTheRunGoingToItsEnd)
{
    for (const IgnoredCase& c : IgnoredCases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        ASSERT_EQ(::mkfifo(directory.file("IN.FIF").c_str(), 0600), 0);
        int answers[2] = {-1, -1};
        ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
        if (c.dialogue) {
            std::string typed = "IN.FIF\rOUT\r";
            ASSERT_EQ(::write(answers[1], typed.data(), typed.size()),
                static_cast<ssize_t>(typed.size()));
        }
        ::close(answers[1]);
        int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

        std::vector<std::string> arguments = c.launcher;
        arguments.emplace_back(TIDEMARK_EXE);
        if (!c.dialogue) {
            arguments.emplace_back("IN.FIF");
            arguments.emplace_back("OUT.DAT");
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
        posix_spawn_file_actions_adddup2(&actions, answers[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        pid_t pid = -1;
        ASSERT_EQ(test::spawnAsFromAShell(pid, argv[0], actions, argv.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        test::ChildProcess program;
        program.setPid(pid);
        ::close(answers[0]);
        ::close(output);

        // The launcher has become the program once the program holds the FIFO open.
        int writer = ::open(directory.file("IN.FIF").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, FirstRecord.data(), FirstRecord.size()),
            static_cast<ssize_t>(FirstRecord.size()));
        auto waitingForMore = [&] {
            for (int look = 0; look < 2000; ++look) {
                if (directory.exists("OUT.DAT") && test::blockedInPoll(pid))
                    return true;
                pollfd none{};
                ::poll(&none, 0, 5);
            }
            return false;
        };
        ASSERT_TRUE(waitingForMore());
        program.kill(c.signal);
        // Still waiting for the rest of its input, not gone.
        pollfd none{};
        ::poll(&none, 0, 100);
        ASSERT_TRUE(program.running()) << "ended by the ignored signal";
        ASSERT_EQ(::write(writer, SecondRecord.data(), SecondRecord.size()),
            static_cast<ssize_t>(SecondRecord.size()));
        ::close(writer);
        const test::ChildExit& exit = program.waitForEnd(30000, [](int waitMs) {
            pollfd idle{};
            ::poll(&idle, 0, std::min(waitMs, 5));
            return test::Arrival::Nothing;
        });
        EXPECT_EQ(exit.status(), 0);
        EXPECT_EQ(directory.read("OUT.DAT"),
            test::record({"a", "b", "c", "d", "e", "f", "g", "h"})
                + test::record({"i", "j", "k", "l", "m", "n", "o", "p"}));
    }
}

} // namespace
} // namespace tidemark
