#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Terminal.h"

namespace tidemark {

class PosixSignalSource;

// The process's controlling terminal (/dev/tty), with its terminfo entry. It paints also when
// standard output goes to a file. There is at most one: the emergency restore below is static
// because a signal handler has no object to reach.
class PosixTerminal final : public Terminal {
public:
    // How the terminal can be painted.
    enum class Kind {
        Described, // by its terminfo entry
        BuiltInAnsi, // by built-in ANSI sequences: TERM unset, empty, unknown, or without cup
        Teletype, // not at all: TERM=dumb, whose lines are written as they come
    };

    // The controlling terminal, or without one (a new session, no descriptor left) the terminal
    // on standard input; nothing when neither is there. A key wait also watches
    // `signals`, when given: it comes back Interrupted when one arrives, and a stop request or
    // a hang-up of the terminal ends it for good (StopSignalled).
    static std::unique_ptr<PosixTerminal> open(PosixSignalSource* signals = nullptr);
    // Whether the locale's character set (LC_CTYPE from the environment) is UTF-8.
    static bool localeIsUtf8();

    // For the handlers of signals that end or stop the process: writes the bytes given to
    // setEmergencyRestore and puts back the mode found at start, with write and tcsetattr only.
    // Async-signal-safe; does nothing while no terminal is open.
    static void emergencyRestore();
    // For the handler of SIGCONT: sets the raw mode again that the program held the terminal in
    // before it was stopped, when the process is in the terminal's foreground. Async-signal-safe.
    static void resumeRawMode();

    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    void write(std::string_view bytes) override;
    int readByte(int timeoutMs) override;
    Size size() override;
    // Raw mode without OPOST: whoever writes to the terminal directly must end lines in CR LF.
    // Sets the mode each time, since after a stop the shell may have set its own. When the mode
    // was cooked, the keys already typed are taken in at once, with LF as Enter.
    void enterRawMode() override;
    void restoreMode() override;
    std::string capability(const char* name) override;
    bool hasFlag(const char* name) override;

    // The descriptor the terminal is reached by.
    int descriptor() const;
    // $TERM as it was found.
    const std::string& name() const { return m_name; }
    Kind kind() const;
    // Keeps a copy of the bytes emergencyRestore writes (at most 255 of them).
    void setEmergencyRestore(std::string_view bytes);

private:
    struct Handles;
    PosixTerminal(std::unique_ptr<Handles> handles, std::string name, PosixSignalSource* signals);
    static bool openTerminal(Handles& handles);
    void takeTypeAhead();

    std::unique_ptr<Handles> m_handles;
    PosixSignalSource* m_signals = nullptr;
    std::string m_name;
};

} // namespace tidemark
