#pragma once

#include <string_view>

#include "platform/HostError.h"

namespace tidemark {

// Standard input and standard output as the program's handles 0 and 1. The real one is the
// process's descriptors 0 and 1; a twin in memory serves scripted input and records the output.
class StandardStreams {
public:
    // Results of readInputByte other than a byte 0..255.
    static constexpr int EndOfInput = -1;
    static constexpr int Interrupted = -2; // a signal arrived while waiting
    static constexpr int Failed = -3; // a read error, or standard input was closed at the start

    virtual ~StandardStreams() = default;

    // Whether the handle is the console (a terminal), found once at start.
    virtual bool inputIsConsole() const = 0;
    virtual bool outputIsConsole() const = 0;
    // The next byte of standard input, EndOfInput, Failed, or Interrupted. Once
    // SIGTERM or SIGHUP asked the program to stop, the real one ends the wait for good by
    // throwing StopSignalled.
    virtual int readInputByte() = 0;
    // Writes the bytes to standard output; the failure that stopped it, if any (InputOutput when
    // standard output was closed at the start). The screen's own text ignores it; the channels
    // that write their data there raise it.
    virtual HostError writeOutput(std::string_view bytes) = 0;
};

} // namespace tidemark
