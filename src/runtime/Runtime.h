#pragma once

#include "runtime/console/KeySource.h"
#include "runtime/console/LineInput.h"
#include "runtime/console/Screen.h"
#include "runtime/errors/ErrorState.h"
#include "runtime/files/ChannelTable.h"

#include <csignal>
#include <cstdint>
#include <string>

namespace tidemark {

class Clock;
class HostFiles;
class OutputTarget;
class SignalSource;
class StandardStreams;
class Terminal;

// The state of the read or print statement in progress.
struct StatementState {
    // The channel of the read statement, from beginRead to endRead.
    Channel* readChannel = nullptr;
    // The channel of the print statement, from beginWrite to the statement's end.
    Channel* printChannel = nullptr;
};

// The run-time context: owns the screen, the key source, the keyboard input, the channel table
// and the error and statement state, built from the platform's implementations. Everything above
// reaches the services through it; nothing of it lives in globals.
class Runtime {
public:
    struct Platform {
        // nullptr: no controlling terminal, the screen lives in memory.
        Terminal* terminal = nullptr;
        StandardStreams& streams;
        HostFiles& files;
        Clock& clock;
        // Drive C:, opened through `files` and held from then on: "." for the current directory.
        std::string startDirectory;
        // nullptr: no signal reaches the program.
        SignalSource* signals = nullptr;
    };

    explicit Runtime(const Platform& platform);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Screen& screen() { return m_screen; }
    KeySource& keySource() { return m_keySource; }
    LineInput& lineInput() { return m_lineInput; }
    ChannelTable& channels() { return m_channels; }
    ErrorState& errorState() { return m_errorState; }
    StatementState& statement() { return m_statement; }
    StandardStreams& streams() { return m_streams; }
    Clock& clock() { return m_clock; }
    Terminal* terminal() { return m_terminal; }
    // What the signals asked for; nullptr when none reach the program.
    SignalSource* signals() { return m_signals; }

    bool inputRedirected() const { return m_screen.inputRedirected(); }
    bool outputRedirected() const { return m_screen.outputRedirected(); }

    // Marks the driver's call in progress, for the error report.
    void setLocation(std::uint16_t location) { m_errorState.setLocation(location); }
    // Where print output goes now: the screen, or the channel of the print statement.
    OutputTarget& outputTarget();
    // Ends the read or print statement in progress as at its normal end: the channel forgotten,
    // output back to the screen, a character device's pending output written out.
    void abandonStatement();
    // Ends the program through the termination when SIGTERM or SIGHUP asked it to stop (throws
    // ProgramEnd), and paints the screen again after a stop or a resize; the conversion calls it
    // between two records.
    void checkStopRequest()
    {
        if (stopMayWait())
            takeStopRequest();
    }
    // Whether checkStopRequest may have anything to do: a loop that defers its bookkeeping
    // between records settles it first then.
    bool stopMayWait() const { return *m_news != 0; }
    // The END statement: a normal end through the termination sequence (throws ProgramEnd).
    [[noreturn]] void endProgram();

private:
    void takeStopRequest();
    // The terminal's size is asked once, so that rows and columns come from the same answer.
    Runtime(const Platform& platform, Screen::Geometry geometry);

    Terminal* m_terminal = nullptr;
    SignalSource* m_signals = nullptr;
    // The signals' flag of news, or one that never rises without them.
    const volatile std::sig_atomic_t* m_news = &NoNews;
    static constexpr std::sig_atomic_t NoNews = 0;
    StandardStreams& m_streams;
    Clock& m_clock;
    Screen m_screen;
    KeySource m_keySource;
    LineInput m_lineInput;
    ChannelTable m_channels;
    ErrorState m_errorState;
    StatementState m_statement;
};

} // namespace tidemark
