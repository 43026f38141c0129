#pragma once

#include <string>
#include <string_view>

namespace tidemark {

// The controlling terminal: where the screen is painted and where typed keys come from. The real
// one is the process's /dev/tty; a twin in memory serves scripted keys and records the painting.
class Terminal {
public:
    // Results of readByte other than a byte 0..255.
    static constexpr int TimedOut = -1;
    static constexpr int Interrupted = -2; // a signal arrived while waiting
    static constexpr int Closed = -3; // the terminal went away (hang-up)

    struct Size {
        int rows = 0;
        int columns = 0;
    };

    virtual ~Terminal() = default;

    // Writes all bytes in one go; failures (a terminal that went away) are ignored.
    virtual void write(std::string_view bytes) = 0;
    // The next typed byte, waiting at most timeoutMs (a negative timeout waits for ever). Once
    // SIGTERM or SIGHUP asked the program to stop, the real terminal ends the wait for good by
    // throwing StopSignalled.
    virtual int readByte(int timeoutMs) = 0;
    virtual Size size() = 0;
    // Raw mode: no echo, no signals, no flow control, no line discipline; keys typed ahead stay.
    virtual void enterRawMode() = 0;
    // Puts back the mode found at start. Safe to call more than once.
    virtual void restoreMode() = 0;
    // A terminfo string capability, or an empty string when the terminal lacks it.
    virtual std::string capability(const char* name) = 0;
    // A terminfo boolean capability.
    virtual bool hasFlag(const char* name) = 0;
};

} // namespace tidemark
