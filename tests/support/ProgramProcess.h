#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "support/ChildProcess.h"

namespace tidemark::test {

// How a run of the real program ended.
using ProgramExit = ChildExit;

// The real executable started with posix_spawn: all signals at their defaults and none blocked,
// in a session of its own (no controlling terminal), in a given start directory, standard input
// a pipe fed with the answers, standard output captured through a pipe (or a file). While it
// runs, a test can wait for its output or for a state, send it signals, then wait for its end.
// Waits have deadlines and poll; nothing sleeps for a fixed time.
class ProgramProcess {
public:
    // What a standard stream of the program is, when not the usual pipe.
    enum class Stream {
        Pipe,
        Closed, // not open at all when the program starts
        DevNull,
        PipeWithoutReader, // standard output only: a pipe whose read end is already closed
    };
    struct Options {
        std::string startDirectory;
        int startDirectoryFd = -1; // when not -1: the start directory, in place of the name
        Stream standardInput = Stream::Pipe;
        Stream standardOutput = Stream::Pipe;
        std::string input; // written to standard input
        bool keepInputOpen = false; // the pipe stays open after `input`, as a terminal would
        std::string stdoutFile; // non-empty: standard output goes to this file instead of a pipe
        long long fileSizeLimit = -1; // RLIMIT_FSIZE of the program in bytes; -1 leaves it
    };
    static constexpr int DefaultTimeoutMs = 30000;

    explicit ProgramProcess(Options options);
    // Kills and reaps a program still running.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Collects output until `condition` holds; false at the deadline or when the program ended
    // without it.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = DefaultTimeoutMs);
    bool waitForOutput(std::string_view text, int timeoutMs = DefaultTimeoutMs);
    // Waits until the program is blocked waiting for standard input: in a read, or in a poll of
    // it together with the signals' wake pipe.
    bool waitUntilReadingInput(int timeoutMs = DefaultTimeoutMs);
    void kill(int signal);
    // More of standard input, written while the program runs (with keepInputOpen).
    void writeInput(std::string_view bytes);
    void closeInput();
    // Collects the rest of the output and reaps the program.
    ProgramExit wait(int timeoutMs = DefaultTimeoutMs);

    const std::string& output() const { return m_output; }
    pid_t pid() const { return m_child.pid(); }
    bool running() { return m_child.running(); }

private:
    // Reads what the program wrote within timeoutMs; the pipe is closed once the program's end
    // of it is.
    Arrival pump(int timeoutMs);

    Options m_options;
    ChildProcess m_child;
    int m_input = -1;
    int m_outputPipe = -1;
    std::string m_output;
};

// The whole run: the answers on standard input, then the end.
ProgramExit runProgramToEnd(const std::string& startDirectory, std::string_view answers,
    std::string* output = nullptr, long long fileSizeLimit = -1);

// The system call a process is blocked in, by its number, or nothing while it runs (or when it
// cannot be read).
std::optional<long> blockedSyscall(pid_t pid);
// Whether a process is blocked waiting for input or for a timer, as /proc tells.
bool blockedInPoll(pid_t pid);
bool blockedInRead(pid_t pid);
bool blockedInSleep(pid_t pid);

} // namespace tidemark::test
