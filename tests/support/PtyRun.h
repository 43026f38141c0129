#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/VtermScreen.h"

namespace tidemark {

// How a child run in a pseudo-terminal ended.
using PtyExit = test::ChildExit;

// Runs a program (or a function in a forked child) with a pseudo-terminal as its controlling
// terminal and reads its screen back through libvterm. Waits poll the pseudo-terminal until a
// predicate holds or a deadline passes; nothing sleeps for a fixed time.
class PtyRun {
public:
    struct Options {
        int rows = 25;
        int columns = 80;
        std::string workingDirectory; // empty: the test's own
        std::string stdoutFile; // created and made fd 1; the terminal stays the controlling one
        std::string stdinFile; // made fd 0
        // "NAME=value" sets or replaces, "NAME" removes. TERM=xterm-256color and LANG=C.UTF-8 are
        // set already; LC_*, LINES and COLUMNS are removed.
        std::vector<std::string> environment;
    };
    static constexpr int DefaultTimeoutMs = 10000;

    explicit PtyRun(Options options);
    PtyRun();
    // Kills and reaps a child still running.
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // argv[0] is the path of the executable. Signals start at their defaults with none blocked.
    void start(std::vector<std::string> argv);
    // Runs `body` in a forked child, whose exit status is its result.
    void startFunction(std::function<int()> body);

    // Bytes as typed keys.
    void send(std::string_view bytes);
    bool waitFor(
        const std::function<bool(const VtermScreen&)>& predicate, int timeoutMs = DefaultTimeoutMs);
    bool waitForText(std::string_view utf8, int timeoutMs = DefaultTimeoutMs);
    // Until `condition` holds, looked at in short steps while the terminal is read: a condition
    // outside the screen (the system call the child waits in, a file) changes without any output
    // that would end a longer wait.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = DefaultTimeoutMs);
    // Until the emulator's cursor stands at (row, column), 1-based.
    bool waitForCursor(int row, int column, int timeoutMs = DefaultTimeoutMs);
    // Reads the terminal until the child has gone, then reaps it.
    PtyExit waitExit(int timeoutMs = DefaultTimeoutMs);
    // Reaps the child without reading the terminal meanwhile, as for a reader that has stopped
    // reading: the child's writes find the terminal as full as it is.
    PtyExit waitExitUnread(int timeoutMs = DefaultTimeoutMs);
    void resize(int rows, int columns);
    void kill(int signal);
    // Closes the master side: the child's terminal hangs up.
    void hangUp();

    const VtermScreen& screen() const { return m_screen; }
    // Every byte the child wrote to the terminal.
    const std::string& output() const { return m_output; }
    pid_t pid() const { return m_child.pid(); }
    // The terminal's modes before the child started, now (while it runs), and after it ended.
    const termios& modesBefore() const { return m_before; }
    termios modesNow() const;
    const termios& modesAfter() const { return m_after; }
    // Sets the terminal's modes as a shell does while the child is stopped.
    void setModes(const termios& modes);

private:
    void spawn(const std::function<void()>& childBody);
    // Feeds what the child wrote within timeoutMs to the screen; the terminal stays open once
    // no process holds it any more, for its modes.
    test::Arrival pump(int timeoutMs);

    Options m_options;
    VtermScreen m_screen;
    int m_master = -1;
    test::ChildProcess m_child;
    bool m_slaveClosed = false;
    std::string m_output;
    termios m_before{};
    termios m_after{};
};

} // namespace tidemark
