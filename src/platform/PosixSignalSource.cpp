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

// What the handlers reach.
volatile std::sig_atomic_t stopRequest = 0;
volatile std::sig_atomic_t interruptSeen = 0;
volatile std::sig_atomic_t resizeSeen = 0;
// Raised after a stop request or a resize is recorded; lowered only while neither waits.
volatile std::sig_atomic_t newsSeen = 0;
// A signal came that the next wait must see, whenever it came.
volatile std::sig_atomic_t wakePending = 0;

constexpr std::size_t AlternateStackBytes = 64 * 1024;
// The descriptor of a watched write in progress, and the one that a stop made non-blocking for
// it (-1: none), whose mode goes back once the write has returned.
volatile std::sig_atomic_t writingFd = -1;
volatile std::sig_atomic_t madeNonBlockingFd = -1;

// A stop must not wait for a write that blocks, nor for one about to begin: the descriptor then
// takes what it can and the write returns. Async-signal-safe.
void stopBlockingWrite()
{
    int fd = writingFd;
    if (fd < 0 || madeNonBlockingFd >= 0)
        return;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0)
        madeNonBlockingFd = fd;
}

// One host write under a watch: a stop that comes meanwhile, or came before, cannot leave it
// blocked.
ssize_t writeOnce(int fd, const std::uint8_t* bytes, std::size_t size)
{
    writingFd = fd;
    if (stopRequest != 0)
        stopBlockingWrite();
    ssize_t written = ::write(fd, bytes, size);
    int writeError = errno;
    writingFd = -1;
    if (int changed = madeNonBlockingFd; changed >= 0) {
        ::fcntl(changed, F_SETFL, ::fcntl(changed, F_GETFL) & ~O_NONBLOCK);
        madeNonBlockingFd = -1;
    }
    errno = writeError;
    return written;
}

// The faults of the program itself: met on the alternate stack in case the fault was a stack
// overflow, and always handled, since an ignored fault cannot go on anyway.
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Every other signal whose default action ends the process, besides the stop requests and
// SIGINT: the terminal is put back before it ends the program.
constexpr int EndingSignals[] = {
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

void installHandler(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

bool ignoredNow(int signalNumber)
{
    struct sigaction current { };
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

std::uint64_t bitOf(int signalNumber)
{
    return std::uint64_t{1} << static_cast<unsigned>(signalNumber);
}

extern "C" void onStop(int signalNumber)
{
    int savedErrno = errno;
    if (stopRequest == 0)
        stopRequest = signalNumber;
    newsSeen = 1;
    wakePending = 1;
    stopBlockingWrite();
    errno = savedErrno;
}

extern "C" void onInterrupt(int)
{
    interruptSeen = 1;
    wakePending = 1;
}

extern "C" void onResize(int)
{
    resizeSeen = 1;
    newsSeen = 1;
    wakePending = 1;
}

// The process goes on after a stop: the shell has had the terminal meanwhile. Its mode is set
// raw again here and now, whatever the program is doing; the screen follows at the next wait
// or record.
extern "C" void onContinue(int signalNumber)
{
    PosixTerminal::resumeRawMode();
    onResize(signalNumber);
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
// group) the terminal is taken over again.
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
    onContinue(SIGCONT);
    errno = savedErrno;
}

sigset_t wakingSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : WakingSignals)
        sigaddset(&set, signalNumber);
    return set;
}

} // namespace

PosixSignalSource::PosixSignalSource(Interrupt interrupt)
    : m_alternateStack(std::make_unique<unsigned char[]>(AlternateStackBytes))
{
    watchNews(newsSeen);
    stack_t alternate{};
    alternate.ss_sp = m_alternateStack.get();
    alternate.ss_size = AlternateStackBytes;
    sigaltstack(&alternate, nullptr);

    // Ignored at the start, a signal stays ignored: nohup's SIGHUP, a background job's SIGINT.
    auto install = [this](int signalNumber, void (*handler)(int), int flags) {
        if (ignoredNow(signalNumber)) {
            m_ignoredAtStart |= bitOf(signalNumber);
            return;
        }
        installHandler(signalNumber, handler, flags);
    };

    installHandler(SIGPIPE, SIG_IGN, 0);
    installHandler(SIGXFSZ, SIG_IGN, 0);
    // Without SA_RESTART: a system call that no wait watches comes back.
    install(SIGTERM, onStop, 0);
    install(SIGHUP, onStop, 0);
    install(SIGINT, interrupt == Interrupt::Stops ? onStop : onInterrupt, 0);
    installHandler(SIGWINCH, onResize, SA_RESTART);
    installHandler(SIGCONT, onContinue, SA_RESTART);
    install(SIGTSTP, onSuspend, SA_RESTART);
    for (int signalNumber : FaultSignals)
        installHandler(signalNumber, onEnding, static_cast<int>(SA_RESETHAND | SA_ONSTACK));
    for (int signalNumber : EndingSignals)
        install(signalNumber, onEnding, static_cast<int>(SA_RESETHAND | SA_ONSTACK));

    sigset_t unblocked = wakingSet();
    for (int signalNumber : FaultSignals)
        sigaddset(&unblocked, signalNumber);
    for (int signalNumber : EndingSignals)
        sigaddset(&unblocked, signalNumber);
    sigaddset(&unblocked, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

PosixSignalSource::~PosixSignalSource()
{
    auto reset = [this](int signalNumber) {
        if (!(m_ignoredAtStart & bitOf(signalNumber)))
            installHandler(signalNumber, SIG_DFL, 0);
    };
    for (int signalNumber : WakingSignals)
        reset(signalNumber);
    for (int signalNumber : FaultSignals)
        reset(signalNumber);
    for (int signalNumber : EndingSignals)
        reset(signalNumber);
    for (int signalNumber : {SIGTSTP, SIGPIPE, SIGXFSZ})
        reset(signalNumber);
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
    // Lowered first, so that a signal from here on raises it again.
    newsSeen = 0;
    resizeSeen = 0;
    if (stopRequest != 0)
        newsSeen = 1;
    return true;
}

bool PosixSignalSource::resizePending() const
{
    return resizeSeen != 0;
}

void PosixSignalSource::setResumeAction(std::function<void()> action)
{
    m_resumeAction = std::move(action);
}

void PosixSignalSource::noteHangUp()
{
    onStop(SIGHUP);
}

PosixSignalSource::Wait PosixSignalSource::waitFor(int fd, short events, int timeoutMs)
{
    return wait(fd, events, timeoutMs, true);
}

PosixSignalSource::Wait PosixSignalSource::wait(int fd, short events, int timeoutMs, bool mayResume)
{
    const sigset_t watched = wakingSet();
    for (;;) {
        sigset_t open;
        sigprocmask(SIG_BLOCK, &watched, &open);
        if (int signalNumber = stopRequest; signalNumber != 0) {
            sigprocmask(SIG_SETMASK, &open, nullptr);
            throw StopSignalled(signalNumber);
        }
        if (wakePending) {
            wakePending = 0;
            sigprocmask(SIG_SETMASK, &open, nullptr);
            if (mayResume && resizeSeen && m_resumeAction && !m_resuming) {
                m_resuming = true;
                struct Done {
                    bool& flag;
                    ~Done() { flag = false; }
                } done{m_resuming};
                m_resumeAction();
            }
            return Wait::Woken;
        }
        std::array<pollfd, 1> fds{{{fd, events, 0}}};
        timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        // The signals watched are let through during the wait only: one that came before it was
        // seen above, one that comes during it ends it with EINTR.
        int ready = ::ppoll(fds.data(), fd >= 0 ? 1 : 0, timeoutMs < 0 ? nullptr : &timeout, &open);
        int pollError = errno;
        sigprocmask(SIG_SETMASK, &open, nullptr);
        if (ready < 0) {
            if (pollError == EINTR)
                continue;
            // A poll that cannot wait: the call that follows meets the same fault and says it.
            return Wait::Ready;
        }
        return ready == 0 ? Wait::TimedOut : Wait::Ready;
    }
}

PosixSignalSource::Written PosixSignalSource::writeWatched(
    int fd, std::span<const std::uint8_t> bytes)
{
    Written result;
    while (result.bytes < bytes.size()) {
        if (stopRequest != 0) {
            // Asked to stop: what the descriptor takes at once still goes out, nothing waits.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLOUT)) {
                result.stopped = true;
                return result;
            }
        } else {
            try {
                wait(fd, POLLOUT, -1, false);
            } catch (const StopSignalled&) {
                continue;
            }
        }
        ssize_t written = writeOnce(fd, bytes.data() + result.bytes, bytes.size() - result.bytes);
        if (written > 0) {
            result.bytes += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EAGAIN && stopRequest != 0) {
            result.stopped = true;
            return result;
        }
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        result.error = written < 0 ? errno : 0;
        return result;
    }
    return result;
}

} // namespace tidemark
