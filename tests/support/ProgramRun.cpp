#include "support/ProgramRun.h"

#include "support/TempDirectory.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tidemark::test {

ProgramRun runProgram(const std::string& startDirectory, std::string_view answers)
{
    TempDirectory streams;
    streams.write("stdin", answers);
    std::string input = streams.file("stdin");
    std::string output = streams.file("stdout");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, startDirectory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(TIDEMARK_EXE), nullptr};
    pid_t pid = -1;
    ProgramRun run;
    if (posix_spawn(&pid, TIDEMARK_EXE, &actions, &attributes, argv, environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) { }
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    run.output = streams.read("stdout");
    return run;
}

} // namespace tidemark::test
