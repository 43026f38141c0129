#include "cli/CommandLineFace.h"
#include "cli/Diagnostic.h"
#include "conversion/ConversionDriver.h"
#include "platform/PosixErrorStream.h"
#include "platform/PosixHostFiles.h"
#include "platform/PosixSignalSource.h"
#include "platform/PosixStandardStreams.h"
#include "platform/PosixTerminal.h"
#include "platform/StandardDescriptors.h"
#include "platform/SystemClock.h"
#include "progress/DialogueProgress.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"
#include "runtime/console/TeletypeDisplay.h"
#include "runtime/console/TerminalDisplay.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/RuntimeError.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace tidemark;

constexpr int StartupFailureStatus = 255;

// Memory held back from the start, given up at the first failed allocation: the exception that
// reports the failure must itself be allocated, and the C++ library's own reserve for that may be
// missing when memory was short already while the program was loaded (std::terminate would
// follow). The reserve also leaves room for the report, the closing and the pause. Below the
// size from which the allocator maps memory of its own, so that freeing it keeps it in the heap.
constexpr std::size_t AllocationReserveBytes = 64 * 1024;
// The new-handler has no object to reach.
void* allocationReserve = nullptr;

void onAllocationFailure()
{
    std::free(allocationReserve);
    allocationReserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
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

// The command-line face on the host: its standard streams, files and clock; gives the exit
// status. `closed`: the standard descriptors that were closed at the start.
int runCommandLine(int argc, char** argv, const StandardDescriptors& closed)
{
    PosixErrorStream errors;
    try {
        std::vector<std::string_view> arguments(argv + 1, argv + argc);
        // Ctrl-C stops a conversion as SIGTERM does, after the record in progress and with
        // 128 + its number; the dialogue's use of it as Ctrl-Break has no place here.
        PosixSignalSource signals(PosixSignalSource::Interrupt::Stops);
        PosixStandardStreams streams(&signals, closed);
        PosixHostFiles files(&signals, closed);
        SystemClock clock;
        return CommandLineFace::run({streams, files, clock, errors, &signals}, arguments);
    } catch (...) {
        // Only the building of the run-time can get here.
        errors.write(Diagnostic::plainError(ErrOutOfMemory));
        return ErrOutOfMemory;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const StandardDescriptors closed = reserveStandardDescriptors();
    allocationReserve = std::malloc(AllocationReserveBytes);
    if (!allocationReserve)
        return startupFailure(CodeStartupOutOfMemory);
    std::set_new_handler(&onAllocationFailure);
    // With arguments the program is the command-line face; without, the dialogue.
    if (argc > 1)
        return runCommandLine(argc, argv, closed);

    try {
        PosixSignalSource signals;
        PosixStandardStreams streams(&signals, closed);
        PosixHostFiles hostFiles(&signals, closed);
        SystemClock clock(&signals);
        // The display is the controlling terminal, also when standard output is redirected, or
        // without one the terminal on standard input; without either the screen lives only in
        // memory.
        std::unique_ptr<PosixTerminal> terminal = PosixTerminal::open(&signals);
        std::unique_ptr<TerminalDisplay> display;
        std::unique_ptr<TeletypeDisplay> teletype;
        ScreenDisplay* shownOn = nullptr;
        if (terminal && terminal->kind() == PosixTerminal::Kind::Teletype) {
            teletype = std::make_unique<TeletypeDisplay>(*terminal, PosixTerminal::localeIsUtf8());
            shownOn = teletype.get();
        } else if (terminal) {
            display = std::make_unique<TerminalDisplay>(
                *terminal, terminal->name(), PosixTerminal::localeIsUtf8(), &signals);
            // What a signal that ends the program needs to put the terminal back, prepared in
            // advance.
            terminal->setEmergencyRestore(display->restoreSequence());
            shownOn = display.get();
        }
        // Standard output on another terminal takes the report as bytes, as a redirected one.
        streams.setDisplay(terminal ? terminal->descriptor() : -1);
        DialogueProgress progress(hostFiles, clock, terminal.get(), display.get());
        Runtime runtime(
            Runtime::Platform{terminal.get(), streams, progress.files(), clock, ".", &signals});
        runtime.screen().setDisplay(shownOn);
        ConversionDriver driver(runtime);
        progress.countRecordsOf(driver);
        return runProgram(runtime, [&] { driver.run(); });
    } catch (...) {
        // Only the building of the run-time can get here, runProgram lets nothing out; the
        // terminal's destructors have put it back.
        return startupFailure(CodeStartupOutOfMemory);
    }
}
