#include "platform/PosixTerminal.h"

#include "platform/PosixSignalSource.h"
#include "platform/StopSignalled.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <span>
#include <sys/ioctl.h>
#include <sys/resource.h>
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
// The raw mode the program holds the terminal in, for the return from a stop.
volatile std::sig_atomic_t rawModeHeld = 0;
struct termios rawTermios { };
std::array<char, 256> restoreBytes{};

constexpr int FallbackRows = 24;
// Below this many descriptors a run has none to spare for a terminal of its own: standard
// input's terminal serves as it stands, and the run's two files still open.
constexpr rlim_t DescriptorsForOwnTerminal = 6;
constexpr int FallbackColumns = 80;

// The terminal of a TERM that terminfo does not describe, or describes without cursor
// addressing: the ANSI (VT100) sequences that nearly every terminal today understands.
struct BuiltInString {
    const char* name;
    const char* value;
};
constexpr BuiltInString BuiltInAnsiStrings[] = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"}, // cursor to row, column
    {"el", "\x1b[K"}, // erase to the end of the line
    {"clear", "\x1b[H\x1b[J"}, // home and erase the screen
    {"sgr0", "\x1b[m"}, // attributes off
    {"civis", "\x1b[?25l"}, // cursor hidden
    {"cnorm", "\x1b[?25h"}, // cursor shown
    {"bel", "\a"},
    {"cr", "\r"},
    {"kbs", "\x7f"},
};
constexpr const char* BuiltInAnsiFlags[] = {"am", "xenl"};

} // namespace

struct PosixTerminal::Handles {
    int ttyFd = -1;
    // Whether ttyFd is the program's own open of the terminal, which it may make non-blocking,
    // or standard input's, which it shares with the shell.
    bool ownOpen = true;
    Kind kind = Kind::Described;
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
        rawModeHeld = 0;
        if (ttyFd >= 0 && ownOpen)
            ::close(ttyFd);
    }
};

std::unique_ptr<PosixTerminal> PosixTerminal::open(PosixSignalSource* signals)
{
    const char* variable = std::getenv("TERM");
    std::string term = variable ? variable : "";
    auto handles = std::make_unique<Handles>();
    if (!openTerminal(*handles))
        return nullptr;
    if (term == "dumb") {
        handles->kind = Kind::Teletype;
    } else {
        if (!term.empty())
            handles->terminfo = loadTerminfo(handles->ttyFd);
        if (!handles->terminfo || !terminfoString(handles->terminfo, "cup")) {
            if (handles->terminfo)
                freeTerminfo(handles->terminfo);
            handles->terminfo = nullptr;
            handles->kind = Kind::BuiltInAnsi;
        }
    }
    if (tcgetattr(handles->ttyFd, &handles->saved) == 0) {
        restoreTermios = handles->saved;
        restoreModeSaved = 1;
    }
    restoreFd = handles->ttyFd;
    return std::unique_ptr<PosixTerminal>(new PosixTerminal(std::move(handles), term, signals));
}

// The controlling terminal; without one (a new session) or without a descriptor left for it, the
// terminal on standard input, which is then the display and the key source. A terminal of its
// own open is made non-blocking, so that a write never waits where a signal cannot end it; one
// shared with the shell is left as it is.
bool PosixTerminal::openTerminal(Handles& handles)
{
    rlimit descriptors{};
    bool spare = getrlimit(RLIMIT_NOFILE, &descriptors) != 0
        || descriptors.rlim_cur >= DescriptorsForOwnTerminal;
    bool inputIsTerminal = isatty(0) == 1;
    if (spare || !inputIsTerminal)
        handles.ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (handles.ttyFd < 0 && inputIsTerminal) {
        std::array<char, 256> name{};
        if (spare && ttyname_r(0, name.data(), name.size()) == 0)
            handles.ttyFd = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (handles.ttyFd < 0) {
            handles.ttyFd = 0;
            handles.ownOpen = false;
        }
    }
    if (handles.ttyFd < 0)
        return false;
    if (handles.ownOpen)
        ::fcntl(handles.ttyFd, F_SETFL, ::fcntl(handles.ttyFd, F_GETFL) | O_NONBLOCK);
    return true;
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

void PosixTerminal::resumeRawMode()
{
    int savedErrno = errno;
    int fd = restoreFd;
    // In the background the mode is left alone: setting it would stop the process again. A
    // terminal that is not the controlling one has no foreground to ask about.
    if (fd >= 0 && rawModeHeld) {
        pid_t foreground = tcgetpgrp(fd);
        if (foreground == -1 || foreground == getpgrp())
            tcsetattr(fd, TCSANOW, &rawTermios);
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
    Handles& h = *m_handles;
    auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (m_signals) {
        // Bytes that a terminal does not take are dropped once the program is asked to stop,
        // and so is the rest of a hung-up terminal's.
        m_signals->writeWatched(h.ttyFd, data);
        return;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t written = ::write(h.ttyFd, data.data() + done, data.size() - done);
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd fd{h.ttyFd, POLLOUT, 0};
            ::poll(&fd, 1, -1);
            continue;
        }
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
    h.bufferStart = 0;
    h.bufferEnd = static_cast<std::size_t>(count);
    // A terminal not in raw mode has turned Enter into LF: an LF from it is Enter.
    if (!h.raw)
        std::replace(
            h.buffer.begin(), h.buffer.begin() + count, std::uint8_t{'\n'}, std::uint8_t{'\r'});
    return h.buffer[h.bufferStart++];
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
        TERMINAL* terminfo = m_handles->terminfo;
        int rows = terminfo ? terminfoNumber(terminfo, "lines") : 0;
        int columns = terminfo ? terminfoNumber(terminfo, "cols") : 0;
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
    struct termios current { };
    bool crToLf = tcgetattr(h.ttyFd, &current) == 0 && (current.c_iflag & ICRNL) != 0
        && (current.c_iflag & IGNCR) == 0;
    struct termios raw = h.saved;
    cfmakeraw(&raw);
    // TCSANOW, not TCSAFLUSH: keys typed ahead belong to the next prompt.
    if (tcsetattr(h.ttyFd, TCSANOW, &raw) != 0)
        return;
    h.raw = true;
    rawModeHeld = 0;
    rawTermios = raw;
    rawModeHeld = 1;
    if (crToLf)
        takeTypeAhead();
}

// The keys typed before raw mode was set have passed the line discipline, which turned their
// Enter (CR) into LF: they are taken in now, before any later key, with LF as the CR it was.
void PosixTerminal::takeTypeAhead()
{
    Handles& h = *m_handles;
    if (h.bufferStart > 0) {
        std::memmove(h.buffer.data(), h.buffer.data() + h.bufferStart, h.bufferEnd - h.bufferStart);
        h.bufferEnd -= h.bufferStart;
        h.bufferStart = 0;
    }
    while (h.bufferEnd < h.buffer.size()) {
        pollfd fd{h.ttyFd, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN))
            return;
        ssize_t count
            = ::read(h.ttyFd, h.buffer.data() + h.bufferEnd, h.buffer.size() - h.bufferEnd);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i) {
            unsigned char& byte = h.buffer[h.bufferEnd + static_cast<std::size_t>(i)];
            if (byte == '\n')
                byte = '\r';
        }
        h.bufferEnd += static_cast<std::size_t>(count);
    }
}

void PosixTerminal::restoreMode()
{
    Handles& h = *m_handles;
    if (!h.raw)
        return;
    rawModeHeld = 0;
    tcsetattr(h.ttyFd, TCSANOW, &h.saved);
    h.raw = false;
}

int PosixTerminal::descriptor() const
{
    return m_handles->ttyFd;
}

PosixTerminal::Kind PosixTerminal::kind() const
{
    return m_handles->kind;
}

std::string PosixTerminal::capability(const char* name)
{
    switch (m_handles->kind) {
    case Kind::Described: {
        const char* value = terminfoString(m_handles->terminfo, name);
        return value ? std::string(value) : std::string();
    }
    case Kind::BuiltInAnsi:
        for (const BuiltInString& entry : BuiltInAnsiStrings) {
            if (std::strcmp(entry.name, name) == 0)
                return entry.value;
        }
        return {};
    case Kind::Teletype:
        // A teletype only rings its bell.
        return std::strcmp(name, "bel") == 0 ? std::string("\a") : std::string();
    }
    return {};
}

bool PosixTerminal::hasFlag(const char* name)
{
    switch (m_handles->kind) {
    case Kind::Described:
        return terminfoFlag(m_handles->terminfo, name);
    case Kind::BuiltInAnsi:
        for (const char* flag : BuiltInAnsiFlags) {
            if (std::strcmp(flag, name) == 0)
                return true;
        }
        return false;
    case Kind::Teletype:
        return false;
    }
    return false;
}

} // namespace tidemark
