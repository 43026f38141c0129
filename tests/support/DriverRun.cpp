/*
 * Plays a whole conversion inside the test process. The two shorter overloads supply host files or
 * options and end in the DriverOptions one, which builds streams, clock and runtime, applies the
 * options, runs the driver through runProgram and returns the exit status with the captured
 * output.
 */
#include "support/DriverRun.h"

#include "conversion/ConversionDriver.h"
#include "platform/PosixHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "progress/ProgressMeter.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"

namespace tidemark::test {

DriverRun runDriver(
    const std::string& startDirectory, std::string_view answers, bool outputIsConsole)
{
    PosixHostFiles files;
    return runDriver(files, startDirectory, answers, outputIsConsole);
}

DriverRun runDriver(HostFiles& files, const std::string& startDirectory, std::string_view answers,
    bool outputIsConsole, SignalSource* signals)
{
    return runDriver(files, startDirectory, answers,
        DriverOptions{.outputIsConsole = outputIsConsole, .signals = signals});
}

DriverRun runDriver(HostFiles& files, const std::string& startDirectory, std::string_view answers,
    const DriverOptions& options)
{
    MemoryStandardStreams streams(std::string(answers), false, options.outputIsConsole);
    ManualClock clock;
    Runtime runtime(
        Runtime::Platform{nullptr, streams, files, clock, startDirectory, options.signals});
    // The write options are set before the driver exists, so they hold from its first write.
    runtime.channels().gathering().setBlocksPerHostWrite(options.blocksPerHostWrite);
    runtime.channels().gathering().setWriterThread(options.writerThread);
    ConversionDriver driver(runtime);
    // The callback refers to the local driver, so the meter may ask for the count only while this
    // call runs.
    if (options.meter)
        options.meter->countRecords([&driver] { return driver.recordsWritten(); });
    DriverRun run;
    run.exitStatus = runProgram(runtime, [&] { driver.run(); });
    run.output = streams.output();
    return run;
}

} // namespace tidemark::test
