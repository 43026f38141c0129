#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/files/WriteGathering.h"

namespace tidemark {
class HostFiles;
class ProgressMeter;
class SignalSource;
} // namespace tidemark

namespace tidemark::test {

// One whole run of the main sequence inside the test process: the answers come from a scripted
// standard input, standard output is captured, files live in the given start directory.
struct DriverRun {
    int exitStatus = -1;
    std::string output;
};

DriverRun runDriver(
    const std::string& startDirectory, std::string_view answers, bool outputIsConsole = false);
// The same run on other host files, for a test that watches or disturbs the host calls, and with
// `signals` for one that sends a signal.
DriverRun runDriver(HostFiles& files, const std::string& startDirectory, std::string_view answers,
    bool outputIsConsole = false, SignalSource* signals = nullptr);

struct DriverOptions {
    bool outputIsConsole = false;
    // 1: every 512-byte write-out in a host write of its own; the program gathers them.
    std::size_t blocksPerHostWrite = WriteGathering::GatheredBlocks;
    // The gathered host writes on a writer thread, which the host files must then bear.
    bool writerThread = false;
    SignalSource* signals = nullptr;
    // Counts the records that the driver writes, as the dialogue's progress line does.
    ProgressMeter* meter = nullptr;
};
DriverRun runDriver(HostFiles& files, const std::string& startDirectory, std::string_view answers,
    const DriverOptions& options);

} // namespace tidemark::test
