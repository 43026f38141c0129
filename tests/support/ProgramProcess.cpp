/*
 * Starts the program with its standard streams wired to pipes, files or nothing, then lets a test
 * follow it until it ends. The constructor prepares the streams as spawn file actions, spawns,
 * writes the input and, unless told otherwise, closes it. From then on pump is the one place that
 * takes output from the pipe into m_output; waitFor and wait both go through it, so output grows
 * only while a test waits. The functions at the end read /proc to tell which system call a process
 * is blocked in.
 */
#include "support/ProgramProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace tidemark::test {

namespace {

using Clock = std::chrono::steady_clock;

// Sets the soft file size limit for the spawn only: the child takes the limit along.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, since raising it back up to an unchanged hard limit needs no
    // privilege. A negative value changes nothing, whereas 0 is a real limit of no bytes.
    explicit FileSizeLimit(long long limit)
    {
        if (limit < 0)
            return;
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            throw std::runtime_error("getrlimit failed");
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            throw std::runtime_error("setrlimit failed");
        // Set last, so that the destructor restores only a limit that was really changed.
        m_active = true;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_saved);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    bool m_active = false;
};

bool syscallIs(pid_t pid, std::initializer_list<long> numbers)
{
    std::optional<long> current = blockedSyscall(pid);
    if (!current)
        return false;
    for (long number : numbers) {
        if (*current == number)
            return true;
    }
    return false;
}

} // namespace

ProgramProcess::ProgramProcess(Options options)
    : m_options(std::move(options))
{
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    // Close-on-exec keeps the pipes' original descriptors out of the program. If it inherited the
    // write end of its own input, it would never see end of file there. The copies that dup2 makes
    // on 0 and 1 do not carry the flag.
    if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");

    // The child carries out file actions in the order they were added. The change of directory
    // comes first, so a relative stdoutFile is created in the start directory.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (m_options.startDirectoryFd >= 0)
        posix_spawn_file_actions_addfchdir_np(&actions, m_options.startDirectoryFd);
    else
        posix_spawn_file_actions_addchdir_np(&actions, m_options.startDirectory.c_str());
    switch (m_options.standardInput) {
    case Stream::Closed:
        posix_spawn_file_actions_addclose(&actions, 0);
        break;
    case Stream::DevNull:
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        break;
    case Stream::Pipe:
    case Stream::PipeWithoutReader:
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
        break;
    }
    if (m_options.standardOutput == Stream::Closed)
        posix_spawn_file_actions_addclose(&actions, 1);
    else if (m_options.standardOutput == Stream::DevNull)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else if (m_options.stdoutFile.empty())
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(
            &actions, 1, m_options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Closed before the spawn, so that the program's very first write already finds no reader. The
    // -1 makes pump report Closed from the start.
    if (m_options.standardOutput == Stream::PipeWithoutReader) {
        ::close(outputPipe[0]);
        outputPipe[0] = -1;
    }
    char* argv[] = {const_cast<char*>(TIDEMARK_EXE), nullptr};
    int spawned = 0;
    pid_t pid = -1;
    {
        // The scope ends right after the spawn, which puts the test's own limit back before it
        // goes on.
        FileSizeLimit limit(m_options.fileSizeLimit);
        spawned = spawnAsFromAShell(pid, TIDEMARK_EXE, actions, argv);
    }
    // The parent's copies of the child's ends are closed below: while it held the output's write
    // end, reading would never come to the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(inputPipe[0]);
    ::close(outputPipe[1]);
    m_input = inputPipe[1];
    m_outputPipe = outputPipe[0];
    if (spawned != 0)
        throw std::runtime_error("posix_spawn failed");
    m_child.setPid(pid);
    // Non-blocking, so that a read with nothing there returns instead of holding up a wait past
    // its deadline.
    if (m_outputPipe >= 0)
        fcntl(m_outputPipe, F_SETFL, fcntl(m_outputPipe, F_GETFL) | O_NONBLOCK);

    // Answers go only into a pipe that the program reads.
    if (m_options.standardInput == Stream::Pipe)
        writeInput(m_options.input);
    // Closing the pipe is what gives the program end of file after the answers.
    if (!m_options.keepInputOpen)
        closeInput();
}

void ProgramProcess::writeInput(std::string_view bytes)
{
    // A write may take only part of the bytes, so the rest is offered again. The pipe is blocking:
    // input longer than it can hold waits here until the program reads. Other errors, such as
    // EPIPE where SIGPIPE is ignored, drop the remainder.
    while (m_input >= 0 && !bytes.empty()) {
        ssize_t written = ::write(m_input, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

ProgramProcess::~ProgramProcess()
{
    closeInput();
    if (m_outputPipe >= 0)
        ::close(m_outputPipe);
}

void ProgramProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

Arrival ProgramProcess::pump(int timeoutMs)
{
    if (m_outputPipe < 0)
        return Arrival::Closed;
    Arrival arrival = readArrived(
        m_outputPipe, timeoutMs, [this](std::string_view bytes) { m_output.append(bytes); });
    // The -1 keeps the destructor from closing the descriptor a second time, and later calls
    // return at once.
    if (arrival == Arrival::Closed) {
        ::close(m_outputPipe);
        m_outputPipe = -1;
    }
    return arrival;
}

bool ProgramProcess::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline || !running())
            return condition();
        // Short steps: the condition may be about files or the process's state, not output.
        if (pump(std::min(5, remainingMs(deadline))) == Arrival::Closed) {
            // With the output closed, pump no longer takes any time. Polling no descriptors for 1
            // ms keeps the loop from spinning while the program runs on.
            pollfd none{};
            ::poll(&none, 0, 1);
        }
    }
    return true;
}

bool ProgramProcess::waitForOutput(std::string_view text, int timeoutMs)
{
    return waitFor([&] { return m_output.find(text) != std::string::npos; }, timeoutMs);
}

bool ProgramProcess::waitUntilReadingInput(int timeoutMs)
{
    return waitFor([&] { return blockedInRead(pid()) || blockedInPoll(pid()); }, timeoutMs);
}

void ProgramProcess::kill(int signal)
{
    m_child.kill(signal);
}

ProgramExit ProgramProcess::wait(int timeoutMs)
{
    // pump serves as the waiting step, so a program blocked on a full output pipe is drained and
    // can reach its end.
    return m_child.waitForEnd(timeoutMs, [this](int waitMs) { return pump(waitMs); });
}

ProgramExit runProgramToEnd(const std::string& startDirectory, std::string_view answers,
    std::string* output, long long fileSizeLimit)
{
    ProgramProcess::Options options;
    options.startDirectory = startDirectory;
    options.input = std::string(answers);
    options.fileSizeLimit = fileSizeLimit;
    ProgramProcess process(options);
    // The output is copied only after this, as waiting is what collects it.
    ProgramExit exit = process.wait();
    if (output)
        *output = process.output();
    return exit;
}

std::optional<long> blockedSyscall(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return std::nullopt;
    // The file starts with the call's number, or with -1 for a process blocked outside a system
    // call. 0 is a valid number (read on x86-64), so only negative ones are refused.
    long number = -1;
    int fields = std::fscanf(file, "%ld", &number);
    std::fclose(file);
    // "running" has no number.
    if (fields != 1 || number < 0)
        return std::nullopt;
    return number;
}

bool blockedInPoll(pid_t pid)
{
#ifdef SYS_poll
    // Some architectures, arm64 among them, have no poll call of their own, and the C library's
    // poll goes through ppoll there.
    return syscallIs(pid, {SYS_poll, SYS_ppoll});
#else
    return syscallIs(pid, {SYS_ppoll});
#endif
}

bool blockedInRead(pid_t pid)
{
    return syscallIs(pid, {SYS_read});
}

bool blockedInSleep(pid_t pid)
{
#ifdef SYS_nanosleep
    return syscallIs(pid, {SYS_nanosleep, SYS_clock_nanosleep});
#else
    return syscallIs(pid, {SYS_clock_nanosleep});
#endif
}

} // namespace tidemark::test
