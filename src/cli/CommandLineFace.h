#pragma once

#include <span>
#include <string_view>

namespace tidemark {

class Clock;
class ErrorStream;
class HostFiles;
class SignalSource;
class StandardStreams;

// The program started with arguments: a converter for scripts. It parses the command line,
// answers --help and --version, and runs the conversion on the host's files with the figures of
// its progress on standard error. The terminal is not touched.
class CommandLineFace {
public:
    // The platform the face runs on.
    struct Platform {
        StandardStreams& streams;
        HostFiles& files;
        Clock& clock;
        ErrorStream& errors;
        SignalSource* signals = nullptr;
    };

    // `arguments` without the program's own name; gives the exit status.
    static int run(const Platform& platform, std::span<const std::string_view> arguments);

    // The exit status of a usage error.
    static constexpr int UsageStatus = 2;
    // The exit status of a run whose output is a pipe that its reader closed: 128 + SIGPIPE, as
    // the other tools of a pipeline end, and with no diagnostic.
    static constexpr int BrokenPipeStatus = 141;
};

} // namespace tidemark
