#pragma once

#include "support/ChildProcess.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tidemark::test {

// The real executable started with arguments, as a script starts it: in a session of its own (no
// controlling terminal), all signals at their defaults, in a given directory; standard input a
// pipe fed by the test (or a file), standard output and standard error captured apart (or
// standard output into a file). Waits have deadlines and poll; nothing sleeps for a fixed time.
class CommandRun {
public:
    struct Options {
        std::vector<std::string> arguments; // without the program's name
        // A program that starts this one, such as a tracer: its absolute path and its arguments,
        // followed by the program's path and arguments.
        std::vector<std::string> wrapper;
        std::string directory;
        std::string input; // written to standard input, which is then closed unless keepInputOpen
        bool keepInputOpen = false;
        std::string stdinFile; // non-empty: standard input is this file instead of a pipe
        std::string stdoutFile; // non-empty: standard output goes to this file (appended)
        bool stdoutWithoutReader = false; // standard output a pipe whose read end is closed
    };
    static constexpr int DefaultTimeoutMs = 30000;

    explicit CommandRun(Options options);
    // Kills and reaps a program still running.
    ~CommandRun();
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    // More bytes for standard input, while it is kept open.
    void writeInput(std::string_view bytes);
    void closeInput();
    // Collects output until `condition` holds; false at the deadline or when the program ended
    // without it.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = DefaultTimeoutMs);
    void kill(int signal);
    // Collects the rest of the output and reaps the program; the shell's status (128 + n for a
    // death by signal n), or -1 when it did not end in time.
    int wait(int timeoutMs = DefaultTimeoutMs);

    const std::string& output() const { return m_output; }
    const std::string& errors() const { return m_errors; }
    pid_t pid() const { return m_child.pid(); }

private:
    // Takes in what arrived on standard output and standard error within `timeoutMs`.
    Arrival pump(int timeoutMs);

    ChildProcess m_child;
    int m_input = -1;
    int m_outputPipe = -1;
    int m_errorPipe = -1;
    std::string m_output;
    std::string m_errors;
};

// A whole run: the status, standard output and standard error.
struct CommandResult {
    int status = -1;
    std::string output;
    std::string errors;
};
CommandResult runCommand(CommandRun::Options options);

class TempDirectory;
// A whole run started in `dir` with these arguments and `input` on standard input.
CommandResult runIn(
    const TempDirectory& dir, std::vector<std::string> arguments, std::string input = {});

// The line that ends every usage error on standard error.
extern const std::string TryHelp;

} // namespace tidemark::test
