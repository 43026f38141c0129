/*
 * Forks a child onto a new pseudo-terminal and plays the terminal's other side for it. spawn opens
 * the pair, sets the child up and runs a body that either executes a program or calls a function.
 * The parent keeps the master: send writes keys to it, and pump reads what the child wrote into
 * both m_output and the emulated screen, whose answers go back through send. The waits repeat pump
 * until their condition holds, so the screen moves on only while something pumps. One object
 * starts one child.
 */
#include "support/PtyRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmp.h>

extern char** environ;

namespace tidemark {

namespace {

using Clock = std::chrono::steady_clock;
using test::Arrival;
using test::remainingMs;

std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// Builds the child's environment from the test's own, with the terminal and locale settings
// replaced by fixed ones. LC_ variables have to go because they take precedence over LANG.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = nameOf(text);
        if (name == "TERM" || name == "LANG" || name.starts_with("LC_") || name == "LINES"
            || name == "COLUMNS")
            continue;
        result.push_back(text);
    }
    result.emplace_back("TERM=xterm-256color");
    result.emplace_back("LANG=C.UTF-8");
    for (const std::string& change : changes) {
        std::string name = nameOf(change);
        // Removing the old entry first serves both forms: LINES=40 is then added again with its
        // new value, while a bare LINES stays removed. Later changes win over earlier ones.
        std::erase_if(result, [&](const std::string& entry) { return nameOf(entry) == name; });
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    }
    return result;
}

// Runs in the forked child, with plain writes and _exit so that no buffers or exit handlers copied
// from the test are run. After login_tty descriptor 2 is the terminal, so the message lands in the
// output the test reads.
[[noreturn]] void childFailure(const char* what)
{
    const char* reason = std::strerror(errno);
    [[maybe_unused]] ssize_t ignored = ::write(2, what, std::strlen(what));
    ignored = ::write(2, ": ", 2);
    ignored = ::write(2, reason, std::strlen(reason));
    // The carriage return is written out because a terminal in raw mode would not add it.
    ignored = ::write(2, "\r\n", 2);
    _exit(127);
}

} // namespace

PtyRun::PtyRun(Options options)
    : m_options(std::move(options))
    , m_screen(m_options.rows, m_options.columns)
{
    // The emulator's replies to the child's queries travel the same way as typed keys.
    m_screen.setAnswerHandler([this](std::string_view answer) { send(answer); });
}

PtyRun::PtyRun()
    : PtyRun(Options{})
{
}

PtyRun::~PtyRun()
{
    if (m_master >= 0)
        ::close(m_master);
}

void PtyRun::start(std::vector<std::string> argv)
{
    // The strings must outlive the pointer arrays made from them. Everything is built before the
    // fork, so the child only has to call execve, which does not search the PATH.
    std::vector<std::string> environment = childEnvironment(m_options.environment);
    std::vector<char*> argPointers;
    for (std::string& arg : argv)
        argPointers.push_back(arg.data());
    argPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (std::string& entry : environment)
        envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);
    spawn([&] {
        execve(argPointers[0], argPointers.data(), envPointers.data());
        childFailure(argPointers[0]);
    });
}

void PtyRun::startFunction(std::function<int()> body)
{
    std::vector<std::string> environment = childEnvironment(m_options.environment);
    spawn([&] {
        clearenv();
        // putenv keeps the pointer instead of copying, so the strings have to live as long as the
        // child uses them; _exit leaves before they are destroyed.
        for (std::string& entry : environment)
            putenv(entry.data());
        _exit(body());
    });
}

void PtyRun::spawn(const std::function<void()>& childBody)
{
    if (m_child.started())
        throw std::logic_error("PtyRun starts one child");
    winsize window{};
    window.ws_row = static_cast<unsigned short>(m_options.rows);
    window.ws_col = static_cast<unsigned short>(m_options.columns);
    int slave = -1;
    if (openpty(&m_master, &slave, nullptr, nullptr, &window) != 0)
        throw std::runtime_error("openpty failed");
    // Read before the child exists, so that it cannot have changed them yet.
    tcgetattr(m_master, &m_before);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A blocked mask and ignored signals both survive execve, so what the test process had set
        // would otherwise reach the program. The loop also tries signals that cannot be changed,
        // where the call just fails.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal = 1; signal < NSIG; ++signal)
            std::signal(signal, SIG_DFL);
        ::close(m_master);
        // Makes a new session with the slave as its controlling terminal and as descriptors 0, 1
        // and 2. The redirections below must follow, or it would overwrite them.
        if (login_tty(slave) != 0)
            childFailure("login_tty");
        // Comes before the files are opened, so relative names for stdinFile and stdoutFile are
        // looked up in the working directory.
        if (!m_options.workingDirectory.empty() && chdir(m_options.workingDirectory.c_str()) != 0)
            childFailure(m_options.workingDirectory.c_str());
        if (!m_options.stdinFile.empty()) {
            int fd = ::open(m_options.stdinFile.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, 0) < 0)
                childFailure(m_options.stdinFile.c_str());
            ::close(fd);
        }
        if (!m_options.stdoutFile.empty()) {
            int fd = ::open(m_options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0)
                childFailure(m_options.stdoutFile.c_str());
            ::close(fd);
        }
        childBody();
        // Stops the child from running on into the test's code should the body return.
        _exit(127);
    }
    m_child.setPid(pid);
    ::close(slave);
    // Lets pump return when nothing has arrived, and lets send see EAGAIN instead of blocking.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

void PtyRun::send(std::string_view bytes)
{
    while (!bytes.empty() && m_master >= 0) {
        ssize_t written = ::write(m_master, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // The terminal takes no more input for now. Reading meanwhile lets a child that is
            // itself stuck writing go on and get to its input.
            pump(10);
            continue;
        }
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

Arrival PtyRun::pump(int timeoutMs)
{
    if (m_master < 0 || m_slaveClosed)
        return Arrival::Closed;
    Arrival arrival = test::readArrived(m_master, timeoutMs, [this](std::string_view bytes) {
        // Both get the same bytes: m_output keeps the raw record, the screen interprets it.
        m_output.append(bytes);
        m_screen.feed(bytes);
    });
    // EIO: no process holds the terminal any more.
    if (arrival == Arrival::Closed)
        m_slaveClosed = true;
    return arrival;
}

bool PtyRun::waitFor(const std::function<bool(const VtermScreen&)>& predicate, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!predicate(m_screen)) {
        // The predicate is looked at once more after the last read, as that read may have brought
        // what it waits for.
        if (pump(remainingMs(deadline)) == Arrival::Closed || Clock::now() >= deadline)
            return predicate(m_screen);
    }
    return true;
}

bool PtyRun::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    constexpr int StepMs = 20;
    // Cuts the timeout into waits of 20 ms, so the default of 10000 gives 500 of them, and the
    // condition is looked at again even when no output comes.
    for (int step = 0; step < timeoutMs / StepMs; ++step) {
        if (waitFor([&](const VtermScreen&) { return condition(); }, StepMs))
            return true;
    }
    return false;
}

bool PtyRun::waitForText(std::string_view utf8, int timeoutMs)
{
    return waitFor([&](const VtermScreen& screen) { return screen.contains(utf8); }, timeoutMs);
}

bool PtyRun::waitForCursor(int row, int column, int timeoutMs)
{
    return waitFor(
        [&](const VtermScreen& screen) {
            return screen.cursorRow() == row && screen.cursorColumn() == column;
        },
        timeoutMs);
}

PtyExit PtyRun::waitExit(int timeoutMs)
{
    if (!m_child.started())
        return m_child.exit();
    // Pumping while waiting keeps the terminal from filling up, which could block the child's last
    // writes and so its exit.
    m_child.waitForEnd(timeoutMs, [this](int waitMs) { return pump(waitMs); });
    // The modes are read only once the child is reaped, when it can no longer change them. After
    // hangUp there is no terminal to ask, and m_after keeps its earlier value.
    if (m_child.reaped() && m_master >= 0)
        tcgetattr(m_master, &m_after);
    return m_child.exit();
}

PtyExit PtyRun::waitExitUnread(int timeoutMs)
{
    if (!m_child.started())
        return m_child.exit();
    m_child.waitForEnd(timeoutMs, [](int waitMs) {
        pollfd none{};
        ::poll(&none, 0, std::min(waitMs, 2));
        return Arrival::Nothing;
    });
    if (m_child.reaped() && m_master >= 0)
        tcgetattr(m_master, &m_after);
    return m_child.exit();
}

void PtyRun::resize(int rows, int columns)
{
    // The emulator changes size before the kernel does: TIOCSWINSZ raises SIGWINCH, and the
    // child's redraw should meet a screen of the new size.
    m_screen.resize(rows, columns);
    winsize window{};
    window.ws_row = static_cast<unsigned short>(rows);
    window.ws_col = static_cast<unsigned short>(columns);
    ioctl(m_master, TIOCSWINSZ, &window);
}

void PtyRun::kill(int signal)
{
    m_child.kill(signal);
}

void PtyRun::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // From here on pump reports Closed and send writes nothing, and the destructor does not close
    // the descriptor again.
    m_master = -1;
}

termios PtyRun::modesNow() const
{
    termios modes{};
    // The master gives access to the same modes as the slave, so the parent needs no slave
    // descriptor of its own.
    tcgetattr(m_master, &modes);
    return modes;
}

void PtyRun::setModes(const termios& modes)
{
    // TCSANOW applies the change at once, without waiting for pending output to drain.
    tcsetattr(m_master, TCSANOW, &modes);
}

} // namespace tidemark
