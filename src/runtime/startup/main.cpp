#include "conversion/ConversionDriver.h"
#include "platform/PosixHostFiles.h"
#include "platform/PosixStandardStreams.h"
#include "platform/SystemClock.h"
#include "runtime/Runtime.h"
#include "runtime/startup/Termination.h"

#include <csignal>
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
    Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, startDirectory});
    ConversionDriver driver(runtime);
    return Termination::runProgram(runtime, [&] { driver.run(); });
}
