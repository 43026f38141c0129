// The real program in batch mode: answers piped into standard input, standard output captured.

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; it hands the test's environment on to the child.
extern char** environ;

namespace tidemark {
namespace {

struct BatchResult {
    // Stays -1 when the program could not be started. A program killed by a signal gives 128 plus
    // the signal's number.
    int exitStatus = -1;
    std::string output;
};

// Runs the program in `directory` with `answers` on standard input and standard output in a file.
BatchResult runBatch(const test::TempDirectory& directory, const std::string& answers)
{
    directory.write(".answers", answers);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they were added, so this must precede the two opens for their
    // names to fall in `directory`. The program's own path is resolved after it too, so
    // TIDEMARK_EXE has to be absolute.
    posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, ".answers", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, ".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A child inherits ignored and blocked signals. Setting them all to default and clearing the
    // mask keeps the result independent of what started the tests.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The two sets take effect only through these flags. The new session also leaves the program
    // without a controlling terminal.
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(TIDEMARK_EXE), nullptr};
    pid_t pid = -1;
    BatchResult result;
    if (posix_spawn(&pid, TIDEMARK_EXE, &actions, &attributes, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Read only after waitpid, when the program has written everything.
    result.output = directory.read(".stdout");
    return result;
}

// A file that cannot be opened gives an empty string and no error of its own.
std::string sourceFile(const std::string& relative)
{
    std::string bytes;
    FILE* file = std::fopen((std::string(TIDEMARK_SOURCE_DIR) + "/" + relative).c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    std::fclose(file);
    return bytes;
}

TEST(BatchRun, TheSampleConvertsByteForByte)
{
    test::TempDirectory dir;
    dir.write("CUSTOMER.CSV", sourceFile("examples/CUSTOMER.CSV"));
    BatchResult run = runBatch(dir, "CUSTOMER.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, sourceFile("tests/data/CUSTOMER.stdout"));
    std::string bytes;
    ASSERT_TRUE(dir.exists("OUT.DAT"));
    bytes = dir.read("OUT.DAT");
    EXPECT_EQ(bytes, sourceFile("tests/data/CUSTOMER.DAT"));
    // A record takes 171 bytes: the eight default widths add up to 155, and a CR LF after each
    // slot adds 16.
    EXPECT_EQ(bytes.size(), 20u * 171u);
}

// The exit status is the number of the error. In the second row the first record is complete and
// its 171 bytes stay in the output, although the next one runs out of fields.
TEST(BatchRun, ErrorsEndWithTheReportAndTheirNumber)
{
    const struct {
        const char* name;
        std::string input;
        std::string answers;
        int exitStatus;
        std::string reportText;
        std::size_t outputBytes;
    } cases[] = {
        {"missing input", "", "NOSUCH.CSV\rOUT\r", 53, "File not found", 0},
        {"record of five fields", "a,b,c,d,e,f,g,h\r\n1,2,3,4,5", "IN.CSV\rOUT\r", 62,
            "Input past end of file", 171},
        {"answers end early", "", "IN.CSV\r", 62, "Input past end of file", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        if (!c.input.empty())
            dir.write("IN.CSV", c.input);
        BatchResult run = runBatch(dir, c.answers);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        // The address itself is not compared, only the text before it and the line end that closes
        // the output.
        std::string tail = "\r\n" + c.reportText + " in module TIDEMARK at address ";
        EXPECT_NE(run.output.find(tail), std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
        std::string bytes;
        bytes = dir.read("OUT.DAT");
        EXPECT_EQ(bytes.size(), c.outputBytes);
    }
}

} // namespace
} // namespace tidemark
