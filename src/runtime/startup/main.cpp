#include "conversion/ConversionDriver.h"
#include "platform/PosixHostFiles.h"
#include "platform/PosixStandardStreams.h"
#include "platform/PosixTerminal.h"
#include "platform/SystemClock.h"
#include "runtime/Runtime.h"
#include "runtime/console/TerminalPainter.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/startup/Signals.h"
#include "runtime/startup/Termination.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace tidemark;

constexpr int StartupFailureStatus = 255;

std::string startDirectory()
{
    std::string directory = ".";
    if (char* cwd = getcwd(nullptr, 0)) {
        directory = cwd;
        std::free(cwd);
    }
    return directory;
}

// The controlling terminal, in raw mode from here to the end, with what a fatal signal needs to
// put it back prepared in advance; nothing when the process has none.
std::unique_ptr<PosixTerminal> openTerminal()
{
    std::unique_ptr<PosixTerminal> terminal = PosixTerminal::open();
    if (!terminal)
        return nullptr;
    TerminalPainter painter(
        TerminalPainter::Capabilities::fromTerminal(*terminal, terminal->name()),
        PosixTerminal::localeIsUtf8());
    terminal->setEmergencyRestore(painter.restoreSequence());
    Signals::setWakeHook(&PosixTerminal::notifySignal);
    Signals::setEmergencyRestore(&PosixTerminal::emergencyRestore);
    terminal->enterRawMode();
    return terminal;
}

// A failure before the run-time exists: the start-up failure's text alone, straight to standard
// output.
int startupFailure(std::uint16_t code)
{
    ReportText report = ErrorReport::report(code, 0);
    std::string_view bytes = report.view();
    while (!bytes.empty()) {
        ssize_t written = ::write(1, bytes.data(), bytes.size());
        if (written <= 0)
            break;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return StartupFailureStatus;
}

} // namespace

int main()
{
    Signals::install();

    std::unique_ptr<PosixTerminal> terminal;
    try {
        terminal = openTerminal();
        PosixStandardStreams streams;
        PosixHostFiles files;
        SystemClock clock;
        Runtime runtime(Runtime::Platform{terminal.get(), streams, files, clock, startDirectory()});
        ConversionDriver driver(runtime);
        return Termination::runProgram(runtime, [&] { driver.run(); });
    } catch (...) {
        // Only the building of the run-time can get here: runProgram lets nothing out.
        if (terminal)
            terminal->restoreMode();
        return startupFailure(CodeStartupOutOfMemory);
    }
}
