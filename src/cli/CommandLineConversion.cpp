#include "cli/CommandLineConversion.h"

#include "cli/Diagnostic.h"
#include "platform/ErrorStream.h"
#include "platform/StopSignalled.h"
#include "progress/ProgressMeter.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"
#include "runtime/errors/ProgramEnd.h"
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
}

int CommandLineConversion::run()
{
    ErrorState& state = m_runtime.errorState();
    try {
        // The blocks written out before the conversion stopped reach the host first, whatever
        // stopped it: a failure among them came before the stop, and is the one reported.
        try {
            convert();
        } catch (...) {
            m_runtime.channels().gathering().handOver();
            throw;
        }
    } catch (const ProgramEnd& end) {
        state.pendingCode = end.pendingCode();
        state.signalNumber = end.signalNumber();
    } catch (const StopSignalled& stop) {
        // A wait for input that SIGTERM or SIGHUP cut short: no record was in writing.
        state.signalNumber = stop.signalNumber();
    } catch (...) {
        reportCurrentException();
    }
    // Every record read before an error reaches the output; a failed close removed its channel,
    // so each turn has fewer left.
    m_phase = Phase::Close;
    for (;;) {
        try {
            m_runtime.channels().closeAll();
            break;
        } catch (...) {
            reportCurrentException();
        }
    }
    if (m_meter)
        m_meter->finish();
    return exitStatus(state);
}

void CommandLineConversion::convert()
{
    ChannelTable& channels = m_runtime.channels();
    m_phase = Phase::OpenInput;
    channels.openHostChannel(m_line.input, ChannelMode::Input, InputFile);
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

void CommandLineConversion::reportCurrentException()
{
    report(codeOfCurrentException());
}

void CommandLineConversion::report(std::uint16_t code)
{
    m_runtime.errorState().pendingCode = code;
    try {
        m_runtime.abandonStatement();
    } catch (...) {
        // The statement is given up because of this error; nothing of it matters any more.
    }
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
                bool output = m_records.writingOutput()
                    || m_runtime.channels().gathering().writeOutFailed();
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
