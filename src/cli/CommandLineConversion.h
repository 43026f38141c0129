#pragma once

#include "cli/CommandLine.h"
#include "conversion/LayoutInference.h"
#include "conversion/RecordLoop.h"
#include "conversion/ReverseLoop.h"
#include "runtime/EndingReporter.h"

#include <cstdint>

namespace tidemark {

class BrokenPipeWatch;
class ErrorStream;
class ProgressMeter;
class Runtime;
class Transcoder;

// The conversion of the command-line face: the dialogue's record loop on the files named by the
// operands, without a screen, a question or a pause. It ends silently, or with one diagnostic
// line for each error, and gives the exit status. It ends through the program's termination
// sequence, as the dialogue does, with a diagnostic line for a report and no pause.
class CommandLineConversion final : private EndingReporter {
public:
    // `meter` may be nullptr: no progress line; `transcoder` too: no --encoding. `pipe`, when
    // given, watches the run-time's host files: a write that met a closed pipe ends the run with
    // CommandLineFace::BrokenPipeStatus and no diagnostic.
    CommandLineConversion(Runtime& runtime, ErrorStream& errors, const CommandLine& line,
        ProgressMeter* meter, Transcoder* transcoder = nullptr,
        const BrokenPipeWatch* pipe = nullptr);

    int run();

private:
    // What the conversion was doing when an error came: it decides what the diagnostic names.
    enum class Phase { OpenInput, OpenOutput, Records, Close };

    // False after a usage error (a header that does not match the layout), which it has written.
    bool convert();
    bool headerMatches();
    // The warning of --infer for columns whose longest value no slot can hold, or nothing.
    std::string overlongWarning() const;
    // The output's reader has gone: the device error that the write met says no more than that.
    bool endsByBrokenPipe(std::uint16_t code) const;
    void reportError(std::uint16_t code) override;
    void closing() noexcept override;
    void ended() noexcept override;

    Runtime& m_runtime;
    ErrorStream& m_errors;
    const CommandLine& m_line;
    ProgressMeter* m_meter = nullptr;
    const BrokenPipeWatch* m_pipe = nullptr;
    RecordLoop m_records;
    ReverseLoop m_reverse;
    LayoutInference m_infer;
    Phase m_phase = Phase::OpenInput;
};

} // namespace tidemark
