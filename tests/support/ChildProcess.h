#pragma once

#include <chrono>
#include <functional>
#include <spawn.h>
#include <string_view>
#include <sys/types.h>

namespace tidemark::test {

// How a child process ended.
struct ChildExit {
    bool exited = false; // false: killed by `signal`, or still running when the wait gave up
    int code = -1;
    int signal = 0;
    long maxResidentKb = 0; // the child's peak resident set, from wait4

    // The shell's view: the exit code, or 128 + the signal's number; -1 while still running.
    int status() const { return exited ? code : (signal != 0 ? 128 + signal : -1); }
};

// What a look at a child's output found.
enum class Arrival {
    Nothing, // nothing within the time given
    Data, // bytes, handed on
    Closed, // the writing side has gone: end of file, or EIO from a pseudo-terminal
};

// Reads what arrives on the non-blocking descriptor `fd` within `timeoutMs` and hands it to
// `sink`, until nothing more is ready.
Arrival readArrived(int fd, int timeoutMs, const std::function<void(std::string_view)>& sink);

// Milliseconds left until `deadline`, 0 once it has passed.
int remainingMs(std::chrono::steady_clock::time_point deadline);

// Starts `path` with `argv` and the descriptors that `actions` sets up, as a shell starts a
// command: every signal at its default action, none blocked, in a session of its own. Sets `pid`
// and returns posix_spawn's result.
int spawnAsFromAShell(
    pid_t& pid, const char* path, const posix_spawn_file_actions_t& actions, char* const argv[]);

// A started child process, as the runners of the real program hold it: reaped once, killed and
// reaped when it is given up still running, and waited for against a deadline while its output
// is taken in. Waits poll in short steps; nothing sleeps for a fixed time.
class ChildProcess {
public:
    ChildProcess() = default;
    // Kills and reaps a child still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void setPid(pid_t pid) { m_pid = pid; }
    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }
    bool reaped() const { return m_reaped; }
    const ChildExit& exit() const { return m_exit; }

    // True once the child has ended and was reaped; `block` waits for that.
    bool reap(bool block);
    bool running() { return !reap(false); }
    void kill(int signal);
    // Takes in output with `pump` (which waits at most the time it is given) until the child has
    // ended or `timeoutMs` have passed, then what is still ready.
    const ChildExit& waitForEnd(int timeoutMs, const std::function<Arrival(int)>& pump);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    ChildExit m_exit;
};

} // namespace tidemark::test
