#include "cli/CommandLineConversion.h"

#include "cli/Diagnostic.h"
#include "platform/ErrorStream.h"
#include "progress/ProgressMeter.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"
#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

constexpr int InputFile = 1;
constexpr int OutputFile = 2;

// The errors of the data itself, which name the place in the input; the others belong to a file.
bool isDataError(std::uint16_t code)
{
    return code == ErrInputPastEnd || code == ErrIllegalFunctionCall || code == ErrOutOfStringSpace
        || code == ErrFieldOverflow || code == ErrBadRecordLength;
}

} // namespace

CommandLineConversion::CommandLineConversion(Runtime& runtime, ErrorStream& errors,
    const CommandLine& line, ProgressMeter* meter, Transcoder* transcoder)
    : m_runtime(runtime)
    , m_errors(errors)
    , m_line(line)
    , m_meter(meter)
    , m_records(runtime, line.layout, InputFile, OutputFile)
    , m_reverse(runtime, line.layout, transcoder, line.header, InputFile, OutputFile)
{
    m_records.setCsv(line.csv);
    m_records.setTranscoder(transcoder);
}

int CommandLineConversion::run()
{
    return runProgram(
        m_runtime, [this] { convert(); }, *this);
}

void CommandLineConversion::convert()
{
    ChannelTable& channels = m_runtime.channels();
    m_phase = Phase::OpenInput;
    channels.openHostChannel(m_line.input, ChannelMode::Input, InputFile);
    // A CSV file and a fixed-width file know no end mark: 1Ah is data there.
    if (m_line.csv || m_line.reverse)
        channels.findChannel(InputFile)->readEveryByte();
    m_phase = Phase::OpenOutput;
    channels.openHostChannel(m_line.output, ChannelMode::Output, OutputFile);
    m_phase = Phase::Records;
    if (m_line.reverse)
        m_reverse.run();
    else
        m_records.run();
    // The output is closed first, so that its last write-out is reported as the output's.
    m_phase = Phase::Close;
    channels.closeChannel(OutputFile);
    channels.closeChannel(InputFile);
}

void CommandLineConversion::closing() noexcept
{
    // Every record read before an error reaches the output; an error of the closing is the
    // output's.
    m_phase = Phase::Close;
}

void CommandLineConversion::ended() noexcept
{
    try {
        if (m_meter)
            m_meter->finish();
    } catch (...) {
        // Standard error that cannot take the erasing of the line: nothing is left to tell.
    }
}

void CommandLineConversion::reportError(std::uint16_t code)
{
    // The diagnostic takes the place of a progress line, never the other way round.
    if (m_meter)
        m_meter->finish();
    std::string line;
    if (code == ErrOutOfMemory || code == ErrInternalError) {
        line = Diagnostic::plainError(code);
    } else {
        switch (m_phase) {
        case Phase::OpenInput:
            line = Diagnostic::fileError(m_line.input, code);
            break;
        case Phase::Records:
            if (m_line.reverse && isDataError(code) && m_reverse.position().field != 0) {
                const ReversePosition& at = m_reverse.position();
                line = Diagnostic::recordError(m_line.input, at.record,
                    m_line.layout.slotLabel(at.field - 1), code, at.detail);
            } else if (isDataError(code) && m_records.position().field != 0) {
                RecordPosition at = m_records.position();
                line = Diagnostic::dataError(m_line.input, {at.line, at.record, at.field}, code);
            } else {
                // A read that may wait hands the written-out blocks over first: their failure is
                // the output's.
                bool writing
                    = m_line.reverse ? m_reverse.writingOutput() : m_records.writingOutput();
                bool output = writing || m_runtime.channels().gathering().writeOutFailed();
                line = Diagnostic::fileError(output ? m_line.output : m_line.input, code);
            }
            break;
        case Phase::OpenOutput:
        case Phase::Close:
            line = Diagnostic::fileError(m_line.output, code);
            break;
        }
    }
    m_errors.write(line);
}

} // namespace tidemark
