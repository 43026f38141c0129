#pragma once

#include <string>
#include <string_view>

namespace tidemark::test {

// One run of the real executable: started in `startDirectory` with all signals at their defaults,
// none blocked, in a session of its own (no controlling terminal), `answers` as its standard
// input; standard output captured. Its standard streams live outside the start directory.
struct ProgramRun {
    int exitStatus = -1; // 128 + n for a death by signal n
    std::string output;
};

ProgramRun runProgram(const std::string& startDirectory, std::string_view answers);

} // namespace tidemark::test
