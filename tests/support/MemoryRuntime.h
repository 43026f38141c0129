#pragma once

#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryHostFiles.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"

#include <string>
#include <string_view>
#include <vector>

namespace tidemark::test {

// A run-time context on files in memory: the start directory /mem, `data` as the file at
// `inputPath`, which the host hands over in reads of the sizes `chunks` gives; `answers` as
// standard input; no terminal, a clock that stands still.
struct MemoryRuntime {
    static constexpr const char* StartDirectory = "/mem";

    MemoryRuntime(const std::string& inputPath, std::string_view data,
        std::vector<std::size_t> chunks, std::string answers = "")
        : streams(std::move(answers), false, false)
    {
        files.setFile(inputPath, std::string(data));
        files.setReadChunks(std::move(chunks));
    }

    MemoryStandardStreams streams;
    MemoryHostFiles files;
    ManualClock clock;
    Runtime runtime{Runtime::Platform{nullptr, streams, files, clock, StartDirectory}};
};

} // namespace tidemark::test
