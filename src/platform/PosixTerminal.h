#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Terminal.h"

namespace tidemark {

// The process's controlling terminal (/dev/tty), with its terminfo entry. It paints also when
// standard output goes to a file. There is at most one: the signal-side helpers below are static
// because a signal handler has no object to reach.
class PosixTerminal final : public Terminal {
public:
    // The terminal, or nothing when there is no controlling terminal, TERM is unset, "dumb" or
    // unknown to terminfo, or the entry cannot move the cursor.
    static std::unique_ptr<PosixTerminal> open();
    // Whether the locale's character set (LC_CTYPE from the environment) is UTF-8.
    static bool localeIsUtf8();

    // Wakes a readByte in progress, which then returns Interrupted. Async-signal-safe: for the
    // handlers of SIGINT, SIGTERM, SIGHUP, SIGWINCH and SIGCONT.
    static void notifySignal();
    // Notes that the process goes on after a stop, during which the shell may have set its own
    // mode: the next enterRawMode sets raw mode again. Async-signal-safe.
    static void noteContinued();
    // For fatal-signal handlers: writes the bytes given to setEmergencyRestore and puts back the
    // mode found at start, with write and tcsetattr only. Async-signal-safe.
    static void emergencyRestore();

    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    void write(std::string_view bytes) override;
    int readByte(int timeoutMs) override;
    Size size() override;
    // Raw mode without OPOST: whoever writes to the terminal directly must end lines in CR LF.
    void enterRawMode() override;
    void restoreMode() override;
    std::string capability(const char* name) override;
    bool hasFlag(const char* name) override;

    // $TERM as it was found.
    const std::string& name() const { return m_name; }
    // Keeps a copy of the bytes emergencyRestore writes (at most 255 of them).
    void setEmergencyRestore(std::string_view bytes);

private:
    struct Handles;
    explicit PosixTerminal(std::unique_ptr<Handles> handles, std::string name);

    std::unique_ptr<Handles> m_handles;
    std::string m_name;
};

} // namespace tidemark
