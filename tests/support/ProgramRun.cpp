/*
 * Runs the program once through runProgramToEnd and keeps just its exit status and output.
 */
#include "support/ProgramRun.h"

#include "support/ProgramProcess.h"

namespace tidemark::test {

ProgramRun runProgram(const std::string& startDirectory, std::string_view answers)
{
    ProgramRun run;
    run.exitStatus = runProgramToEnd(startDirectory, answers, &run.output).status();
    return run;
}

} // namespace tidemark::test
