// A standard stream that is closed when the program starts, in both faces, through the real
// program started from a shell: a read of standard input or a write to standard output there
// fails with 57 "Device I/O error", where the null device in its place reads as empty and takes
// everything.

#include "support/ChildProcess.h"
#include "support/SourceFile.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>

namespace tidemark {
namespace {

// Runs `command` with sh in `dir`, in a session of its own, "$T" standing for the program;
// standard input is the null device, standard output and standard error go to the files
// stdout.txt and stderr.txt of `dir` unless the command redirects them. The shell's status.
int runShell(const test::TempDirectory& dir, const std::string& command)
{
    const std::string script = "cd '" + dir.path() + "' && T='" + TIDEMARK_EXE + "' && " + command;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
        const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = test::spawnAsFromAShell(pid, "/bin/sh", actions, argv);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    test::ChildProcess child;
    child.setPid(pid);
    return child.waitForEnd(30000, [](int) { return test::Arrival::Closed; }).status();
}

TEST(ClosedStandardStreamsProgram, AClosedStreamFailsWith57WhereTheNullDeviceSucceeds)
{
    const std::string DeviceError = "tidemark: -: Device I/O error\n";
    const std::string DialogueReport = "Device I/O error in module TIDEMARK";
    const struct {
        const char* command;
        int status;
        std::string errors; // standard error, for the command line
        const char* made = nullptr; // a file the run leaves
        std::string shown = {}; // text that stdout.txt holds
    } cases[] = {
        // The command line.
        {"\"$T\" CUSTOMER.CSV - >&-", 57, DeviceError},
        {"\"$T\" - o.dat <&-", 57, DeviceError},
        {"\"$T\" - - <&- >&-", 57, DeviceError},
        {"\"$T\" --help >&-", 57, DeviceError},
        {"\"$T\" --version >&-", 57, DeviceError},
        {"\"$T\" CUSTOMER.CSV - >&- 2>&-", 57, ""},
        {"\"$T\" CUSTOMER.CSV - >/dev/null", 0, ""},
        {"\"$T\" - o.dat </dev/null", 0, "", "o.dat"},
        {"\"$T\" --help >/dev/null", 0, ""},
        // The dialogue: CON and CONS: as the output, the answers on a closed standard input.
        {"printf 'CUSTOMER.CSV\\rCON\\r' | \"$T\" >&-", 57, ""},
        {"printf 'CUSTOMER.CSV\\rCONS:\\r' | \"$T\" >&-", 57, ""},
        {"printf 'CUSTOMER.CSV\\rCON\\r' | \"$T\" >/dev/null", 0, ""},
        {"printf 'CUSTOMER.CSV\\rOUT\\r' | \"$T\" >&-", 0, "", "OUT.DAT"},
        {"\"$T\" <&-", 57, "", nullptr, DialogueReport},
        {"\"$T\" </dev/null", 62, "", nullptr, "Input past end of file in module TIDEMARK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        test::TempDirectory dir;
        dir.write("CUSTOMER.CSV", test::sourceFile("examples/CUSTOMER.CSV"));
        EXPECT_EQ(runShell(dir, c.command), c.status);
        EXPECT_EQ(dir.read("stderr.txt"), c.errors);
        for (const char* name : {"o.dat", "OUT.DAT"})
            EXPECT_EQ(dir.exists(name), c.made && std::string(c.made) == name) << name;
        EXPECT_NE(dir.read("stdout.txt").find(c.shown), std::string::npos);
    }
}

} // namespace
} // namespace tidemark
