#pragma once

#include "cli/CommandLine.h"
#include "cli/Diagnostic.h"
#include "conversion/DelimitedReader.h"
#include "conversion/FixedField.h"
#include "conversion/LineWriter.h"

#include <cstdint>
#include <vector>

namespace tidemark {

class ErrorStream;
class ProgressMeter;
class Runtime;

// The conversion of the command-line face: the dialogue's reader, slots and line writer on the
// files named by the operands, without a screen, a question or a pause. It ends silently, or with
// one diagnostic line for each error, and gives the exit status.
class CommandLineConversion {
public:
    // `meter` may be nullptr: no progress line.
    CommandLineConversion(
        Runtime& runtime, ErrorStream& errors, const CommandLine& line, ProgressMeter* meter);

    int run();

private:
    // What the conversion was doing when an error came: it decides the operand that the
    // diagnostic names.
    enum class Phase { OpenInput, OpenOutput, Read, Write, Close };

    void convert();
    void readRecord();
    void writeRecord();
    void report(std::uint16_t code);
    void reportCurrentException();

    Runtime& m_runtime;
    ErrorStream& m_errors;
    const CommandLine& m_line;
    ProgressMeter* m_meter = nullptr;
    DelimitedReader m_reader;
    LineWriter m_writer;
    std::vector<FixedField> m_slots;
    Phase m_phase = Phase::OpenInput;
    Diagnostic::DataPosition m_position;
};

} // namespace tidemark
