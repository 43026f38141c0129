#include "cli/CommandLineConversion.h"

#include "cli/BrokenPipeWatch.h"
#include "cli/CommandLineFace.h"
#include "cli/Diagnostic.h"
#include "cli/UsageText.h"
#include "conversion/LayoutFile.h"
#include "platform/ErrorStream.h"
#include "progress/ProgressMeter.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"
#include "runtime/errors/RuntimeError.h"

#include <string>
#include <vector>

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
    const CommandLine& line, ProgressMeter* meter, Transcoder* transcoder,
    const BrokenPipeWatch* pipe)
    : m_runtime(runtime)
    , m_errors(errors)
    , m_line(line)
    , m_meter(meter)
    , m_pipe(pipe)
    , m_records(runtime, line.layout, InputFile, OutputFile)
    , m_reverse(runtime, line.layout, transcoder, line.header, InputFile, OutputFile)
    , m_infer(runtime, InputFile, OutputFile, {line.header, line.csv, transcoder})
{
    m_records.setCsv(line.csv);
    m_records.setTranscoder(transcoder);
    m_records.setStrict(line.strict);
}

int CommandLineConversion::run()
{
    bool usageError = false;
    int status = runProgram(
        m_runtime, [this, &usageError] { usageError = !convert(); }, *this);
    if (usageError)
        return CommandLineFace::UsageStatus;
    const ErrorState& state = m_runtime.errorState();
    if (state.signalNumber == 0 && endsByBrokenPipe(state.pendingCode))
        return CommandLineFace::BrokenPipeStatus;
    // The warning ends a run that succeeded, after the progress line is gone.
    if (status == 0 && !m_line.quiet && !m_line.reverse) {
        std::string warning = m_line.infer
            ? overlongWarning()
            : Diagnostic::cutWarning(m_line.layout, m_records.cuts());
        if (!warning.empty())
            m_errors.write(warning);
    }
    return status;
}

bool CommandLineConversion::endsByBrokenPipe(std::uint16_t code) const
{
    return code == ErrDeviceIoError && m_pipe && m_pipe->pipeBroken();
}

std::string CommandLineConversion::overlongWarning() const
{
    std::vector<std::pair<std::string, std::uint64_t>> columns;
    for (const LayoutInference::Overlong& column : m_infer.overlong())
        columns.emplace_back(m_infer.columnName(column.column), column.length);
    return Diagnostic::overlongWarning(RecordLayout::MaxWidth, columns);
}

bool CommandLineConversion::headerMatches()
{
    std::vector<std::string> names;
    std::vector<std::uint64_t> lines;
    if (!m_records.readHeader(names, lines))
        return true;
    const RecordLayout& layout = m_line.layout;
    for (std::size_t i = 0; i < layout.slotCount(); ++i) {
        const std::string& expected = layout.slot(i).name;
        if (expected.empty() || LayoutFile::sameName(names[i], expected))
            continue;
        m_errors.write(UsageText::usageError(
            Diagnostic::headerMismatch(m_line.input, lines[i], i + 1, names[i], expected)));
        return false;
    }
    return true;
}

bool CommandLineConversion::convert()
{
    ChannelTable& channels = m_runtime.channels();
    m_phase = Phase::OpenInput;
    channels.openHostChannel(m_line.input, ChannelMode::Input, InputFile);
    // A CSV file and a fixed-width file know no end mark: 1Ah is data there.
    if (m_line.csv || m_line.reverse)
        channels.findChannel(InputFile)->readEveryByte();
    // The header is checked before the output is opened, so that a mismatch touches no file.
    if (m_line.header && !m_line.reverse && !m_line.infer) {
        m_phase = Phase::Records;
        if (!headerMatches())
            return false;
    }
    m_phase = Phase::OpenOutput;
    channels.openHostChannel(m_line.output, ChannelMode::Output, OutputFile);
    m_phase = Phase::Records;
    if (m_line.reverse)
        m_reverse.run();
    else if (m_line.infer)
        m_infer.run();
    else
        m_records.run();
    // The output is closed first, so that its last write-out is reported as the output's.
    m_phase = Phase::Close;
    channels.closeChannel(OutputFile);
    channels.closeChannel(InputFile);
    return true;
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
    if (endsByBrokenPipe(code))
        return;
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
                    Diagnostic::slotLabel(m_line.layout, at.field - 1), code, at.detail);
            } else if (m_line.infer && isDataError(code) && m_infer.position().field != 0) {
                RecordPosition at = m_infer.position();
                line = Diagnostic::dataError(
                    m_line.input, {at.line, at.record, at.field, {}, at.detail}, code);
            } else if (!m_line.infer && isDataError(code) && m_records.position().field != 0) {
                RecordPosition at = m_records.position();
                // One past the last slot (a line of too many fields) has no name.
                std::string_view name = at.field <= m_line.layout.slotCount()
                    ? std::string_view(m_line.layout.slot(at.field - 1).name)
                    : std::string_view();
                line = Diagnostic::dataError(
                    m_line.input, {at.line, at.record, at.field, name, at.detail}, code);
            } else {
                // Every output of the command line gathers its blocks, so a failed write-out
                // (when its room is full, or at the hand-over before a read that may wait) is
                // the output's; any other failure here is the input's.
                bool output = m_runtime.channels().gathering().writeOutFailed();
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
