#include "cli/CommandLineMain.h"

#include "cli/CommandLineFace.h"
#include "cli/Diagnostic.h"
#include "platform/PosixErrorStream.h"
#include "platform/PosixHostFiles.h"
#include "platform/PosixSignalSource.h"
#include "platform/PosixStandardStreams.h"
#include "platform/StandardDescriptors.h"
#include "platform/SystemClock.h"
#include "runtime/errors/RuntimeError.h"

#include <string_view>
#include <vector>

namespace tidemark {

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

} // namespace tidemark
