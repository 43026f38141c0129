#pragma once

#include "progress/ProgressHostFiles.h"
#include "progress/ProgressMeter.h"
#include "progress/TerminalRowProgress.h"

#include <optional>

namespace tidemark {

class Clock;
class ConversionDriver;
class HostFiles;
class Terminal;
class TerminalDisplay;

// The progress of the dialogue's conversion on the terminal's bottom row, once it has run for
// about a second. Without a display there is none, and the host files are passed on untouched.
class DialogueProgress {
public:
    DialogueProgress(HostFiles& host, Clock& clock, Terminal* terminal, TerminalDisplay* display);
    DialogueProgress(const DialogueProgress&) = delete;
    DialogueProgress& operator=(const DialogueProgress&) = delete;

    // The host files for the run-time: the ones given, or them with the meter watching.
    HostFiles& files();
    // The line counts the records that `driver` writes, into a file, NUL, CON or a device alike.
    void countRecordsOf(const ConversionDriver& driver);

    static constexpr std::uint64_t DelayMs = 1000;

private:
    HostFiles& m_host;
    std::optional<TerminalRowProgress> m_sink;
    std::optional<ProgressMeter> m_meter;
    std::optional<ProgressHostFiles> m_files;
};

} // namespace tidemark
