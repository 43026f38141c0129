#include "cli/CommandLineMain.h"

#include "cli/CommandLineFace.h"
#include "cli/Diagnostic.h"
#include "platform/PosixErrorStream.h"
#include "platform/PosixHostFiles.h"
#include "platform/PosixStandardStreams.h"
#include "platform/SystemClock.h"
#include "runtime/errors/RuntimeError.h"

#include <csignal>
#include <string_view>
#include <vector>

namespace tidemark {

int runCommandLine(int argc, char** argv)
{
    PosixErrorStream errors;
    try {
        // Ctrl-C ends a conversion at once, as it ends the other tools of a pipeline; the
        // dialogue's use of it as Ctrl-Break has no place here.
        std::signal(SIGINT, SIG_DFL);
        std::vector<std::string_view> arguments(argv + 1, argv + argc);
        PosixStandardStreams streams(-1);
        PosixHostFiles files;
        SystemClock clock;
        return CommandLineFace::run({streams, files, clock, errors}, arguments);
    } catch (...) {
        // Only the building of the run-time can get here.
        errors.write(Diagnostic::plainError(ErrOutOfMemory));
        return ErrOutOfMemory;
    }
}

} // namespace tidemark
