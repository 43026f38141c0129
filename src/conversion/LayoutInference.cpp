/*
 * Reads a delimited input row by row and writes a layout wide enough for its values, up to the
 * largest slot width. First the longest length of each column is gathered through one of two
 * readers, as the csv option says; then those lengths become layout rows with running starts.
 * Nothing can be written earlier, since the last row may still widen a column. The row, column and
 * detail members are kept current during the reading, so that position can tell where an error was
 * raised.
 */
#include "conversion/LayoutInference.h"

#include "conversion/RecordLayout.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "text/CsvWriter.h"
#include "text/Transcoder.h"

#include <algorithm>

namespace tidemark {

LayoutInference::LayoutInference(
    Runtime& runtime, int inputNumber, int outputNumber, Options options)
    : m_runtime(runtime)
    , m_inputNumber(inputNumber)
    , m_outputNumber(outputNumber)
    , m_options(options)
    , m_reader(runtime)
    , m_writer(runtime)
{
}

void LayoutInference::run()
{
    readRows();
    if (m_row == 0) {
        // A layout of no slot would serve nothing: the first field of the first row is missing,
        // where the data ended.
        m_endLine = m_options.csv ? m_csvReader.nextLine() : m_reader.nextLine();
        m_row = 1;
        m_column = 1;
        raiseError(ErrInputPastEnd);
    }
    writeLayout();
}

RecordPosition LayoutInference::position() const
{
    RecordPosition position;
    position.record = m_row;
    position.field = m_column;
    position.line = m_options.csv ? RecordPosition::lineOf(m_csvReader, m_column, m_endLine)
                                  : RecordPosition::lineOf(m_reader, m_column, m_endLine);
    position.detail = m_detail;
    return position;
}

void LayoutInference::checkColumns(std::size_t column)
{
    // Set before the limit is tested, so that position names the field that is one too many.
    m_column = column + 1;
    if (column == RecordLayout::MaxSlots) {
        m_detail = "more than " + std::to_string(RecordLayout::MaxSlots) + " fields on the line";
        raiseError(ErrBadRecordLength);
    }
}

void LayoutInference::readCsvRows(Channel& input)
{
    // The names are kept up to this many bytes; the other values only counted.
    constexpr std::size_t MaxNameBytes = 65536;
    for (;;) {
        m_runtime.checkStopRequest();
        if (m_csvReader.atEnd(input))
            return;
        // Counted after the test for the end, so m_row stays 0 for an input without rows, which
        // run relies on.
        ++m_row;
        const bool names = m_options.header && m_row == 1;
        for (std::size_t column = 0;; ++column) {
            checkColumns(column);
            // Names are kept and bypass the transcoder, as they go into the layout file and not
            // into a slot. For the other rows the length is all that is needed.
            m_slotValue.begin(names ? MaxNameBytes : 0, names ? nullptr : m_options.transcoder);
            CsvReader::ValueEnd end = m_csvReader.readValue(input, m_slotValue);
            if (end == CsvReader::ValueEnd::Fault || !m_slotValue.end()) {
                m_detail = m_options.transcoder->describeFault();
                raiseError(ErrIllegalFunctionCall);
            }
            if (names)
                take(column, m_slotValue.kept());
            else
                takeLength(column, m_slotValue.length());
            if (end == CsvReader::ValueEnd::Row)
                break;
        }
        // Between two rows no field is current, so position then has column 0.
        m_column = 0;
    }
}

void LayoutInference::readRows()
{
    if (m_options.csv) {
        Channel& input = m_runtime.channels().openedChannel(m_inputNumber);
        readCsvRows(input);
        return;
    }
    for (;;) {
        // A stop asked for by a signal ends the run between two rows.
        m_runtime.checkStopRequest();
        if (m_reader.atEnd(m_inputNumber))
            return;
        ++m_row;
        m_reader.beginRead(m_inputNumber);
        for (std::size_t column = 0;; ++column) {
            m_column = column + 1;
            if (column == RecordLayout::MaxSlots) {
                m_detail
                    = "more than " + std::to_string(RecordLayout::MaxSlots) + " fields on the line";
                raiseError(ErrBadRecordLength);
            }
            // A comma just before the end of the data leaves an empty last field, as it would
            // before a line end.
            if (column != 0 && m_reader.atEnd(m_inputNumber)) {
                take(column, {});
                break;
            }
            m_reader.readField(m_value);
            take(column, m_value);
            if (m_reader.fieldEndsLine())
                break;
        }
        m_column = 0;
        m_reader.endRead();
    }
}

void LayoutInference::take(std::size_t column, std::string_view value)
{
    // Grown for the header row too, so a column with a name but no values still gets a slot.
    if (column >= m_longest.size())
        m_longest.resize(column + 1);
    if (m_options.header && m_row == 1) {
        m_names.resize(m_longest.size());
        m_names[column] = value;
        m_headerColumns = column + 1;
        return;
    }
    std::uint64_t length = value.size();
    // With a transcoder the length is that of the encoded value, which can differ from the bytes
    // read.
    if (Transcoder* transcoder = m_options.transcoder) {
        if (!transcoder->encode(value, 0)) {
            m_detail = transcoder->describeFault();
            raiseError(ErrIllegalFunctionCall);
        }
        length = transcoder->encodedBytes();
    }
    takeLength(column, length);
}

void LayoutInference::takeLength(std::size_t column, std::uint64_t length)
{
    // Rows may differ in their number of fields; a column first met here starts from length 0.
    if (column >= m_longest.size())
        m_longest.resize(column + 1);
    m_longest[column] = std::max(m_longest[column], length);
}

void LayoutInference::writeLayout()
{
    // Data rows can reach past the header, so the names are extended to match. With two names and
    // three columns, the third becomes field3.
    m_names.resize(m_longest.size());
    m_writer.beginWrite(m_outputNumber);
    m_writer.printLine("column,start,length");
    std::uint64_t start = 0;
    std::string row;
    for (std::size_t column = 0; column < m_longest.size(); ++column) {
        // The header row names its columns; one that it does not reach is numbered.
        std::string& name = m_names[column];
        if (column >= m_headerColumns)
            name = "field" + std::to_string(column + 1);
        // A column of empty values still gets a width of 1. Longest values of 0, 25 and 8 give
        // lengths 1, 25 and 8 at starts 0, 1 and 26.
        std::uint64_t length
            = std::clamp<std::uint64_t>(m_longest[column], 1, RecordLayout::MaxWidth);
        // The file gets the clamped length; the real one is kept for overlong().
        if (m_longest[column] > RecordLayout::MaxWidth)
            m_overlong.push_back({column, m_longest[column]});
        row.clear();
        CsvWriter::appendField(row, name);
        row += ',';
        row += std::to_string(start);
        row += ',';
        row += std::to_string(length);
        m_writer.beginWrite(m_outputNumber);
        m_writer.printLine(row);
        // Adds the clamped length, so that the starts agree with the lengths written and leave no
        // gap.
        start += length;
    }
}

} // namespace tidemark
