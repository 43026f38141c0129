#include "runtime/startup/Signals.h"

#include "runtime/errors/ProgramEnd.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <signal.h>
#include <unistd.h>

namespace tidemark {

namespace {

// What the handlers reach. The hooks are set before the signals they serve can matter and are
// only read by the handlers.
volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t interruptSeen = 0;
Signals::Hook volatile wakeHook = nullptr;
Signals::Hook volatile emergencyHook = nullptr;
Signals::Hook volatile continueHook = nullptr;
volatile std::sig_atomic_t wakeReadFd = -1;
volatile std::sig_atomic_t wakeWriteFd = -1;

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Room for the fatal handler when the fault was a stack overflow.
alignas(16) std::array<unsigned char, 64 * 1024> alternateStack{};

void wake()
{
    if (int fd = wakeWriteFd; fd >= 0) {
        int savedErrno = errno;
        char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
        errno = savedErrno;
    }
    if (Signals::Hook hook = wakeHook)
        hook();
}

extern "C" void onStop(int signalNumber)
{
    if (stopSignal == 0)
        stopSignal = signalNumber;
    wake();
}

extern "C" void onInterrupt(int)
{
    interruptSeen = 1;
    wake();
}

extern "C" void onFatal(int signalNumber)
{
    if (Signals::Hook hook = emergencyHook)
        hook();
    // The handler was reset to the default action on entry; the signal is delivered again as
    // soon as the handler returns, and the process ends by it.
    raise(signalNumber);
}

void installHandler(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

extern "C" void onContinue(int)
{
    int savedErrno = errno;
    if (Signals::Hook hook = continueHook)
        hook();
    errno = savedErrno;
}

// The terminal goes back to the shell as it was found, the process stops by the default action,
// and once it goes on (or at once, where the system discards the stop of an orphaned process
// group) the terminal is taken over again.
extern "C" void onSuspend(int signalNumber)
{
    int savedErrno = errno;
    if (Signals::Hook hook = emergencyHook)
        hook();
    installHandler(signalNumber, SIG_DFL, 0);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, signalNumber);
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    raise(signalNumber);
    installHandler(signalNumber, onSuspend, SA_RESTART);
    errno = savedErrno;
    onContinue(SIGCONT);
}

} // namespace

void Signals::install()
{
    // The pipe exists before any handler can run: a signal still pending from before the start
    // arrives as soon as it is unblocked below.
    if (std::array<int, 2> fds{};
        wakeReadFd < 0 && pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeReadFd = fds[0];
        wakeWriteFd = fds[1];
    }
    stack_t alternate{};
    alternate.ss_sp = alternateStack.data();
    alternate.ss_size = alternateStack.size();
    sigaltstack(&alternate, nullptr);

    installHandler(SIGPIPE, SIG_IGN, 0);
    installHandler(SIGXFSZ, SIG_IGN, 0);
    installHandler(SIGTERM, onStop, 0);
    installHandler(SIGHUP, onStop, 0);
    installHandler(SIGINT, onInterrupt, 0);
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    installHandler(SIGCONT, onContinue, SA_RESTART);
    for (int signalNumber : FatalSignals)
        installHandler(signalNumber, onFatal, static_cast<int>(SA_RESETHAND | SA_ONSTACK));

    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&unblocked, signalNumber);
    for (int signalNumber : FatalSignals)
        sigaddset(&unblocked, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

void Signals::setWakeHook(Hook hook)
{
    wakeHook = hook;
}

void Signals::setContinueHook(Hook hook)
{
    continueHook = hook;
}

int Signals::wakeFd()
{
    return wakeReadFd;
}

void Signals::setEmergencyRestore(Hook hook)
{
    emergencyHook = hook;
}

int Signals::stopRequest()
{
    return stopSignal;
}

void Signals::checkStopRequest()
{
    if (int signalNumber = stopSignal)
        throw ProgramEnd(0, signalNumber);
}

void Signals::requestStop(int signalNumber)
{
    onStop(signalNumber);
}

bool Signals::takeInterrupt()
{
    if (!interruptSeen)
        return false;
    interruptSeen = 0;
    return true;
}

void Signals::clearInterrupt()
{
    interruptSeen = 0;
}

void Signals::clearStopRequest()
{
    stopSignal = 0;
}

} // namespace tidemark
