#pragma once

#include "platform/PosixHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"
#include "support/TempDirectory.h"

#include <string>

namespace tidemark::test {

// A run-time context for a test: a fresh start directory on the real file system, standard input
// and output in memory, no terminal, a clock that stands still.
struct TestRuntime {
    explicit TestRuntime(
        std::string input = "", bool inputIsConsole = false, bool outputIsConsole = false)
        : streams(std::move(input), inputIsConsole, outputIsConsole)
    {
    }

    TempDirectory directory;
    MemoryStandardStreams streams;
    PosixHostFiles files;
    ManualClock clock;
    Runtime runtime{Runtime::Platform{nullptr, streams, files, clock, directory.path()}};
};

} // namespace tidemark::test
