#include "platform/PosixSignalSource.h"

#include "platform/PosixTerminal.h"
#include "platform/StopSignalled.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace tidemark {

namespace {

// What the handlers reach. The pipe's descriptors are set before any handler is installed.
volatile std::sig_atomic_t stopRequest = 0;
volatile std::sig_atomic_t interruptSeen = 0;
volatile std::sig_atomic_t resizeSeen = 0;
volatile std::sig_atomic_t wakeReadFd = -1;
volatile std::sig_atomic_t wakeWriteFd = -1;

constexpr std::size_t AlternateStackBytes = 64 * 1024;

// Every signal whose default action ends the process, other than the stop requests and SIGINT:
// the terminal is put back before it ends the program. The first five are faults of the
// program itself, met on the alternate stack in case the fault was a stack overflow.
constexpr int EndingSignals[] = {
    SIGSEGV,
    SIGBUS,
    SIGILL,
    SIGFPE,
    SIGABRT,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
    SIGALRM,
    SIGVTALRM,
    SIGPROF,
    SIGXCPU,
    SIGSYS,
    SIGTRAP,
    SIGPWR,
    SIGSTKFLT,
    SIGIO,
};

// The signals that wake a wait.
constexpr int WakingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT};

void wake()
{
    if (int fd = wakeWriteFd; fd >= 0) {
        int savedErrno = errno;
        char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
        errno = savedErrno;
    }
}

void installHandler(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

extern "C" void onStop(int signalNumber)
{
    if (stopRequest == 0)
        stopRequest = signalNumber;
    wake();
}

extern "C" void onInterrupt(int)
{
    interruptSeen = 1;
    wake();
}

// A resize, or the return from a stop: the terminal's mode and contents cannot be trusted.
extern "C" void onResize(int)
{
    resizeSeen = 1;
    wake();
}

extern "C" void onEnding(int signalNumber)
{
    PosixTerminal::emergencyRestore();
    // The handler was reset to the default action on entry and the signal is blocked while it
    // runs; raised again, it is delivered as soon as the handler returns, and the process ends
    // by it.
    raise(signalNumber);
}

// The terminal goes back to the shell as it was found, the process stops by the default action,
// and once it goes on (or at once, where the system discards the stop of an orphaned process
// group) the display is asked to take the terminal over again.
extern "C" void onSuspend(int signalNumber)
{
    int savedErrno = errno;
    PosixTerminal::emergencyRestore();
    installHandler(signalNumber, SIG_DFL, 0);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, signalNumber);
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    raise(signalNumber);
    installHandler(signalNumber, onSuspend, SA_RESTART);
    errno = savedErrno;
    onResize(SIGCONT);
}

void drainWakeups()
{
    std::array<char, 64> drain{};
    while (::read(wakeReadFd, drain.data(), drain.size()) > 0) { }
}

} // namespace

PosixSignalSource::PosixSignalSource(Interrupt interrupt)
    : m_alternateStack(std::make_unique<unsigned char[]>(AlternateStackBytes))
{
    // The pipe exists before any handler can run: a signal still pending from before the start
    // arrives as soon as it is unblocked below.
    if (std::array<int, 2> fds{};
        wakeReadFd < 0 && pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeReadFd = fds[0];
        wakeWriteFd = fds[1];
    }
    stack_t alternate{};
    alternate.ss_sp = m_alternateStack.get();
    alternate.ss_size = AlternateStackBytes;
    sigaltstack(&alternate, nullptr);

    installHandler(SIGPIPE, SIG_IGN, 0);
    installHandler(SIGXFSZ, SIG_IGN, 0);
    // Without SA_RESTART: a system call that the pipe cannot watch (a blocking open) comes back.
    installHandler(SIGTERM, onStop, 0);
    installHandler(SIGHUP, onStop, 0);
    installHandler(SIGINT, interrupt == Interrupt::Stops ? onStop : onInterrupt, 0);
    installHandler(SIGWINCH, onResize, SA_RESTART);
    installHandler(SIGCONT, onResize, SA_RESTART);
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    for (int signalNumber : EndingSignals)
        installHandler(signalNumber, onEnding, static_cast<int>(SA_RESETHAND | SA_ONSTACK));

    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (int signalNumber : WakingSignals)
        sigaddset(&unblocked, signalNumber);
    for (int signalNumber : EndingSignals)
        sigaddset(&unblocked, signalNumber);
    sigaddset(&unblocked, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

PosixSignalSource::~PosixSignalSource()
{
    for (int signalNumber : WakingSignals)
        installHandler(signalNumber, SIG_DFL, 0);
    for (int signalNumber : EndingSignals)
        installHandler(signalNumber, SIG_DFL, 0);
    for (int signalNumber : {SIGTSTP, SIGPIPE, SIGXFSZ})
        installHandler(signalNumber, SIG_DFL, 0);
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    sigaltstack(&disabled, nullptr);
}

int PosixSignalSource::stopSignal() const
{
    return stopRequest;
}

bool PosixSignalSource::takeInterrupt()
{
    if (!interruptSeen)
        return false;
    interruptSeen = 0;
    return true;
}

bool PosixSignalSource::takeResize()
{
    if (!resizeSeen)
        return false;
    resizeSeen = 0;
    return true;
}

void PosixSignalSource::noteHangUp()
{
    onStop(SIGHUP);
}

PosixSignalSource::Wait PosixSignalSource::waitFor(int fd, short events, int timeoutMs)
{
    for (;;) {
        if (int signalNumber = stopRequest; signalNumber != 0)
            throw StopSignalled(signalNumber);
        std::array<pollfd, 2> fds{{{wakeReadFd, POLLIN, 0}, {fd, events, 0}}};
        int ready = ::poll(fds.data(), fd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // A poll that cannot wait: the call that follows meets the same fault and says it.
            return Wait::Ready;
        }
        if (fds[0].revents & POLLIN) {
            drainWakeups();
            if (int signalNumber = stopRequest; signalNumber != 0)
                throw StopSignalled(signalNumber);
            return Wait::Woken;
        }
        if (ready == 0)
            return Wait::TimedOut;
        return Wait::Ready;
    }
}

} // namespace tidemark
