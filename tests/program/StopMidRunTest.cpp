// SIGTERM while a long conversion of a regular file is under way, in the middle of the batches of
// records that the fast path stores together: the run ends at the stop's status with whole
// records only, each the one a complete run writes there, or it had finished and left them all.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "conversion/FieldLayout.h"
#include "support/ChildProcess.h"
#include "support/ExpectedOutput.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using test::TempDirectory;

// Runs the command line on IN.CSV into `output` in `directory`; with `stopOnceWriting`, sends
// SIGTERM as soon as the output has its first bytes. Gives the shell's status.
int convert(const TempDirectory& directory, const std::string& output, bool stopOnceWriting)
{
    std::string exe = TIDEMARK_EXE;
    std::string quiet = "-q";
    std::string input = "IN.CSV";
    std::string target = output;
    std::vector<char*> argv = {exe.data(), quiet.data(), input.data(), target.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(test::spawnAsFromAShell(pid, argv[0], actions, argv.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    test::ChildProcess program;
    program.setPid(pid);
    if (stopOnceWriting) {
        struct stat status { };
        while (program.running()
            && (::stat(directory.file(output).c_str(), &status) != 0 || status.st_size == 0)) {
            pollfd none{};
            ::poll(&none, 0, 1);
        }
        program.kill(SIGTERM);
    }
    return program
        .waitForEnd(120000,
            [](int waitMs) {
                pollfd idle{};
                ::poll(&idle, 0, std::min(waitMs, 5));
                return test::Arrival::Nothing;
            })
        .status();
}

TEST(StopMidRun, SigtermAmidTheBatchesLeavesWholeRecordsOfTheCompleteOutput)
{
    TempDirectory directory;
    {
        std::ofstream in(directory.file("IN.CSV"), std::ios::binary);
        in << test::numberedRecords(300000);
    }
    ASSERT_EQ(convert(directory, "ALL.DAT", false), 0);
    const std::string all = directory.read("ALL.DAT");
    ASSERT_EQ(all.size(), 300000 * FieldLayout::RecordBytes);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int status = convert(directory, "OUT.DAT", true);
        const std::string out = directory.read("OUT.DAT");
        if (status == 0) {
            EXPECT_EQ(out, all) << "finished before the stop";
            continue;
        }
        EXPECT_EQ(status, 128 + SIGTERM);
        EXPECT_EQ(out.size() % FieldLayout::RecordBytes, 0u);
        EXPECT_TRUE(all.compare(0, out.size(), out) == 0)
            << "a record that a full run differs from";
        ::unlink(directory.file("OUT.DAT").c_str());
    }
}

} // namespace
} // namespace tidemark
