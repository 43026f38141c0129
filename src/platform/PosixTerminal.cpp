#include "platform/PosixTerminal.h"

#include "platform/PosixSignalSource.h"
#include "platform/StopSignalled.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

// The terminfo library's term.h defines short macros (lines, columns, bell, tab...) by the
// hundred, so it is included here only, used through the helpers right below, and the macros
// that clash with names of this program are dropped after them.

namespace tidemark {

namespace {

// terminfo keeps one current terminal; each query selects this one for its duration.
class CurrentTerminal {
public:
    explicit CurrentTerminal(TERMINAL* terminal)
        : m_previous(set_curterm(terminal))
    {
    }
    ~CurrentTerminal() { set_curterm(m_previous); }
    CurrentTerminal(const CurrentTerminal&) = delete;
    CurrentTerminal& operator=(const CurrentTerminal&) = delete;

private:
    TERMINAL* m_previous = nullptr;
};

const char* terminfoString(TERMINAL* terminal, const char* name)
{
    CurrentTerminal current(terminal);
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

bool terminfoFlag(TERMINAL* terminal, const char* name)
{
    CurrentTerminal current(terminal);
    return tigetflag(name) > 0;
}

int terminfoNumber(TERMINAL* terminal, const char* name)
{
    CurrentTerminal current(terminal);
    return tigetnum(name);
}

// The entry for $TERM, or nothing when it is unknown or there is no database.
TERMINAL* loadTerminfo(int fd)
{
    TERMINAL* previous = cur_term;
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK || error != 1) {
        set_curterm(previous);
        return nullptr;
    }
    TERMINAL* loaded = cur_term;
    set_curterm(previous);
    return loaded;
}

void freeTerminfo(TERMINAL* terminal)
{
    TERMINAL* previous = set_curterm(terminal);
    del_curterm(terminal);
    set_curterm(previous == terminal ? nullptr : previous);
}

#undef columns
#undef lines

// What an emergency restore needs. Each is set before it can matter and read only as plain
// integers and bytes.
volatile std::sig_atomic_t restoreFd = -1;
volatile std::sig_atomic_t restoreModeSaved = 0;
volatile std::sig_atomic_t restoreLength = 0;
struct termios restoreTermios { };
std::array<char, 256> restoreBytes{};

constexpr int FallbackRows = 24;
constexpr int FallbackColumns = 80;

} // namespace

struct PosixTerminal::Handles {
    int ttyFd = -1;
    TERMINAL* terminfo = nullptr;
    struct termios saved { };
    bool raw = false;
    bool closed = false;
    std::array<unsigned char, 256> buffer{};
    std::size_t bufferStart = 0;
    std::size_t bufferEnd = 0;

    ~Handles()
    {
        if (terminfo)
            freeTerminfo(terminfo);
        restoreFd = -1;
        restoreModeSaved = 0;
        if (ttyFd >= 0)
            ::close(ttyFd);
    }
};

std::unique_ptr<PosixTerminal> PosixTerminal::open(PosixSignalSource* signals)
{
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0)
        return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (handles->ttyFd < 0)
        return nullptr;
    handles->terminfo = loadTerminfo(handles->ttyFd);
    if (!handles->terminfo || !terminfoString(handles->terminfo, "cup"))
        return nullptr;
    if (tcgetattr(handles->ttyFd, &handles->saved) == 0) {
        restoreTermios = handles->saved;
        restoreModeSaved = 1;
    }
    restoreFd = handles->ttyFd;
    return std::unique_ptr<PosixTerminal>(new PosixTerminal(std::move(handles), term, signals));
}

PosixTerminal::PosixTerminal(
    std::unique_ptr<Handles> handles, std::string name, PosixSignalSource* signals)
    : m_handles(std::move(handles))
    , m_signals(signals)
    , m_name(std::move(name))
{
}

PosixTerminal::~PosixTerminal()
{
    restoreMode();
}

bool PosixTerminal::localeIsUtf8()
{
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

void PosixTerminal::emergencyRestore()
{
    int savedErrno = errno;
    int fd = restoreFd;
    if (fd >= 0) {
        auto length = static_cast<std::size_t>(restoreLength);
        std::size_t done = 0;
        while (done < length) {
            ssize_t written = ::write(fd, restoreBytes.data() + done, length - done);
            if (written <= 0 && errno != EINTR)
                break;
            if (written > 0)
                done += static_cast<std::size_t>(written);
        }
        if (restoreModeSaved)
            tcsetattr(fd, TCSANOW, &restoreTermios);
    }
    errno = savedErrno;
}

void PosixTerminal::setEmergencyRestore(std::string_view bytes)
{
    restoreLength = 0;
    std::size_t length = std::min(bytes.size(), restoreBytes.size() - 1);
    std::memcpy(restoreBytes.data(), bytes.data(), length);
    restoreLength = static_cast<std::sig_atomic_t>(length);
}

void PosixTerminal::write(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(m_handles->ttyFd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // a hung-up terminal: nothing to be done about it
        done += static_cast<std::size_t>(written);
    }
}

int PosixTerminal::readByte(int timeoutMs)
{
    Handles& h = *m_handles;
    if (h.bufferStart < h.bufferEnd)
        return h.buffer[h.bufferStart++];
    if (h.closed)
        return Closed;

    if (m_signals) {
        switch (m_signals->waitFor(h.ttyFd, POLLIN, timeoutMs)) {
        case PosixSignalSource::Wait::Woken:
            return Interrupted;
        case PosixSignalSource::Wait::TimedOut:
            return TimedOut;
        case PosixSignalSource::Wait::Ready:
            break;
        }
    } else {
        pollfd fd{h.ttyFd, POLLIN, 0};
        int ready = ::poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (ready < 0 && errno == EINTR)
            return Interrupted;
        if (ready == 0)
            return TimedOut;
    }

    ssize_t count = ::read(h.ttyFd, h.buffer.data(), h.buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return Interrupted;
    if (count <= 0) {
        h.closed = true;
        if (m_signals) {
            m_signals->noteHangUp();
            throw StopSignalled(m_signals->stopSignal());
        }
        return Closed;
    }
    h.bufferStart = 1;
    h.bufferEnd = static_cast<std::size_t>(count);
    return h.buffer[0];
}

Terminal::Size PosixTerminal::size()
{
    winsize window{};
    Size result;
    if (ioctl(m_handles->ttyFd, TIOCGWINSZ, &window) == 0) {
        result.rows = window.ws_row;
        result.columns = window.ws_col;
    }
    if (result.rows <= 0 || result.columns <= 0) {
        int rows = terminfoNumber(m_handles->terminfo, "lines");
        int columns = terminfoNumber(m_handles->terminfo, "cols");
        result.rows = rows > 0 ? rows : FallbackRows;
        result.columns = columns > 0 ? columns : FallbackColumns;
    }
    return result;
}

void PosixTerminal::enterRawMode()
{
    Handles& h = *m_handles;
    if (!restoreModeSaved)
        return;
    struct termios raw = h.saved;
    cfmakeraw(&raw);
    // TCSANOW, not TCSAFLUSH: keys typed ahead belong to the next prompt.
    if (tcsetattr(h.ttyFd, TCSANOW, &raw) == 0)
        h.raw = true;
}

void PosixTerminal::restoreMode()
{
    Handles& h = *m_handles;
    if (!h.raw)
        return;
    tcsetattr(h.ttyFd, TCSANOW, &h.saved);
    h.raw = false;
}

std::string PosixTerminal::capability(const char* name)
{
    const char* value = terminfoString(m_handles->terminfo, name);
    return value ? std::string(value) : std::string();
}

bool PosixTerminal::hasFlag(const char* name)
{
    return terminfoFlag(m_handles->terminfo, name);
}

} // namespace tidemark
