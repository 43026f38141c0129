/*
 * Runs the program under test with its standard streams on pipes or files and gathers what it
 * writes. The constructor spawns it and feeds the initial input; from then on writeInput, waitFor
 * and wait all take in output through pump, which appends to the two strings and closes a pipe
 * that has ended. A descriptor of -1 means closed, and each user of the descriptors skips it.
 */
#include "support/CommandRun.h"

#include "support/TempDirectory.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <unistd.h>

extern char** environ;

namespace tidemark::test {

CommandRun::CommandRun(Options options)
{
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    // Close-on-exec keeps the test's pipe ends out of the child, which would otherwise hold the
    // write end of its own input and never see end of file. The dup2 copies on 0, 1 and 2 do not
    // carry the flag.
    if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0
        || pipe2(errorPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added, so relative names of the stdin and stdout files are
    // looked up in this directory.
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    if (options.stdinFile.empty())
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, options.stdinFile.c_str(), O_RDONLY, 0);
    if (options.stdoutFile.empty())
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(
            &actions, 1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    // Closed before the spawn, so the program's very first write already finds no reader.
    if (options.stdoutWithoutReader) {
        ::close(outputPipe[0]);
        outputPipe[0] = -1;
    }
    // The pointers refer to the strings inside options, which must stay unchanged until the spawn
    // returns. A wrapper {"/bin/w", "-f"} with arguments {"x"} gives /bin/w, -f, TIDEMARK_EXE, x,
    // and argv.front() then starts /bin/w.
    std::vector<char*> argv;
    for (std::string& argument : options.wrapper)
        argv.push_back(argument.data());
    argv.push_back(const_cast<char*>(TIDEMARK_EXE));
    for (std::string& argument : options.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = spawnAsFromAShell(pid, argv.front(), actions, argv.data());
    // The child has its own copies by now. Keeping the write ends open here would stop the output
    // pipes from ever reporting end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(inputPipe[0]);
    ::close(outputPipe[1]);
    ::close(errorPipe[1]);
    m_input = inputPipe[1];
    m_outputPipe = outputPipe[0];
    m_errorPipe = errorPipe[0];
    if (spawned != 0)
        throw std::runtime_error("posix_spawn failed");
    m_child.setPid(pid);
    // readArrived reads until EAGAIN, so a blocking descriptor would hang it once the pipe is
    // empty.
    for (int fd : {m_outputPipe, m_errorPipe})
        if (fd >= 0)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (!options.stdinFile.empty()) {
        closeInput();
        return;
    }
    writeInput(options.input);
    if (!options.keepInputOpen)
        closeInput();
}

CommandRun::~CommandRun()
{
    for (int fd : {m_input, m_outputPipe, m_errorPipe})
        if (fd >= 0)
            ::close(fd);
}

void CommandRun::writeInput(std::string_view bytes)
{
    // The program may stop reading (an error); its output is drained meanwhile so that it never
    // blocks on a full pipe.
    while (!bytes.empty() && m_input >= 0) {
        pollfd fds[3]
            = {{m_input, POLLOUT, 0}, {m_outputPipe, POLLIN, 0}, {m_errorPipe, POLLIN, 0}};
        if (::poll(fds, 3, 1000) < 0 && errno != EINTR)
            break;
        // A hang-up counts too: pump then closes the pipe and sets it to -1, which poll ignores.
        // Left in place it would wake every poll at once.
        if (fds[1].revents || fds[2].revents)
            pump(0);
        // The reading side is gone, so the rest of the bytes is dropped.
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            closeInput();
            break;
        }
        if (!(fds[0].revents & POLLOUT))
            continue;
        ssize_t written = ::write(m_input, bytes.data(), bytes.size());
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (written < 0 && errno != EINTR && errno != EAGAIN)
            closeInput();
    }
}

void CommandRun::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

Arrival CommandRun::pump(int timeoutMs)
{
    // Closed survives only if neither stream is open after this look. If one closes and the other
    // is silent the result is Nothing; Data from either outranks Nothing.
    Arrival arrival = Arrival::Closed;
    auto take = [&](int& fd, std::string& into) {
        // Returning here leaves timeoutMs untouched, so with standard output closed the wait goes
        // to standard error.
        if (fd < 0)
            return;
        Arrival got
            = readArrived(fd, timeoutMs, [&](std::string_view bytes) { into.append(bytes); });
        if (got == Arrival::Closed) {
            ::close(fd);
            fd = -1;
        } else if (got == Arrival::Data || arrival == Arrival::Closed) {
            arrival = got;
        }
        // The second stream is looked at without waiting again.
        timeoutMs = 0;
    };
    take(m_outputPipe, m_output);
    take(m_errorPipe, m_errors);
    return arrival;
}

bool CommandRun::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (remainingMs(deadline) == 0)
            return false;
        // Nothing more can arrive, but this pump may have added the last bytes, so the condition
        // gets a final look. running() also reaps; wait() still finds the status in the child's
        // record.
        if (pump(20) == Arrival::Closed && !m_child.running())
            return condition();
    }
    return true;
}

void CommandRun::kill(int signal)
{
    m_child.kill(signal);
}

int CommandRun::wait(int timeoutMs)
{
    const ChildExit& exit = m_child.waitForEnd(timeoutMs, [&](int ms) { return pump(ms); });
    // What the program wrote before it ended.
    while (pump(0) == Arrival::Data) { }
    return exit.status();
}

CommandResult runCommand(CommandRun::Options options)
{
    CommandRun run(std::move(options));
    CommandResult result;
    // Must come before output() and errors() are copied, as it collects them. On a timeout the
    // status is -1, and the destructor of run kills the program on return.
    result.status = run.wait();
    result.output = run.output();
    result.errors = run.errors();
    return result;
}

CommandResult runIn(const TempDirectory& dir, std::vector<std::string> arguments, std::string input)
{
    CommandRun::Options options;
    options.arguments = std::move(arguments);
    options.directory = dir.path();
    options.input = std::move(input);
    return runCommand(options);
}

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const is otherwise local to its source file.
const std::string TryHelp = "Try 'tidemark --help' for more information.\n";

} // namespace tidemark::test
