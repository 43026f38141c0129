#include "conversion/ConversionDriver.h"
#include "platform/PosixHostFiles.h"
#include "platform/PosixStandardStreams.h"
#include "platform/PosixTerminal.h"
#include "platform/ResizeSignal.h"
#include "platform/SystemClock.h"
#include "runtime/Runtime.h"
#include "runtime/console/TerminalDisplay.h"
#include "runtime/startup/Termination.h"

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

int main()
{
    using namespace tidemark;

    // A reader that went away must not kill the program: its writes are ignored instead.
    std::signal(SIGPIPE, SIG_IGN);

    std::string startDirectory = ".";
    if (char* cwd = getcwd(nullptr, 0)) {
        startDirectory = cwd;
        free(cwd);
    }

    PosixStandardStreams streams;
    PosixHostFiles files;
    SystemClock clock;
    // The display is the controlling terminal, also when standard output is redirected; without
    // one the screen lives only in memory.
    std::unique_ptr<PosixTerminal> terminal = PosixTerminal::open();
    std::unique_ptr<TerminalDisplay> display;
    if (terminal) {
        display = std::make_unique<TerminalDisplay>(
            *terminal, terminal->name(), PosixTerminal::localeIsUtf8());
        terminal->setEmergencyRestore(display->restoreSequence());
        ResizeSignal::install();
    }
    Runtime runtime(Runtime::Platform{terminal.get(), streams, files, clock, startDirectory});
    runtime.screen().setDisplay(display.get());
    ConversionDriver driver(runtime);
    return Termination::runProgram(runtime, [&] { driver.run(); });
}
