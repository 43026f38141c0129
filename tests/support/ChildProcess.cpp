/*
 * Starts child processes, takes in their output and records how they ended. After a spawn the
 * caller hands over the pid, and waitForEnd then alternates a non-blocking reap with the caller's
 * pump until the child ends or the deadline passes. The reaped flag guards the pid: once it is
 * set, the pid is neither waited for nor signalled again.
 */
#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tidemark::test {

namespace {

void pauseBriefly(int ms)
{
    pollfd none{};
    ::poll(&none, 0, ms);
}

} // namespace

int spawnAsFromAShell(
    pid_t& pid, const char* path, const posix_spawn_file_actions_t& actions, char* const argv[])
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals and the blocked mask survive exec, so both are reset here; the two sets
    // count only because the flags below name them.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    int spawned = posix_spawn(&pid, path, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

Arrival readArrived(int fd, int timeoutMs, const std::function<void(std::string_view)>& sink)
{
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0)
        return Arrival::Nothing;
    char buffer[65536];
    Arrival arrival = Arrival::Nothing;
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            sink(std::string_view(buffer, static_cast<std::size_t>(count)));
            arrival = Arrival::Data;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return arrival;
        // End of file or another read error. The sink may already have had bytes in this same
        // call, so Closed does not mean that nothing came.
        return Arrival::Closed;
    }
}

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    // The cast drops fractions: 1.7 ms left gives 1, and 0.9 ms gives 0, which callers take as
    // expired.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        reap(true);
    }
}

bool ChildProcess::reap(bool block)
{
    if (m_reaped || m_pid <= 0)
        return m_reaped;
    int status = 0;
    pid_t done = -1;
    rusage usage{};
    do
        done = wait4(m_pid, &status, block ? 0 : WNOHANG, &usage);
    while (done < 0 && errno == EINTR);
    if (done != m_pid)
        return false;
    m_reaped = true;
    m_exit.maxResidentKb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        m_exit.exited = true;
        m_exit.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_exit.signal = WTERMSIG(status);
    }
    return true;
}

void ChildProcess::kill(int signal)
{
    // After the reap the system may reuse the pid, and a pid of -1 would signal every process the
    // caller may reach.
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, signal);
}

const ChildExit& ChildProcess::waitForEnd(int timeoutMs, const std::function<Arrival(int)>& pump)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reap(false) && std::chrono::steady_clock::now() < deadline) {
        // With its output closed the child is about to be gone: wait for that in short steps.
        if (pump(std::min(20, remainingMs(deadline))) == Arrival::Closed)
            pauseBriefly(2);
    }
    while (pump(0) == Arrival::Data) { }
    return m_exit;
}

} // namespace tidemark::test
