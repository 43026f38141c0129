#pragma once

#include "conversion/BasicRecordScanner.h"
#include "conversion/RecordScanner.h"
#include "runtime/files/Channel.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tidemark {

class FixedField;
class Runtime;

// Turns the bytes of a delimited file into field values, as a stream of fields: a read statement
// takes the next fields wherever they stand, and a line end only ends a field. During a keyboard
// input statement the values come from the typed line instead.
//
// The read statement is the general path: it scans a field byte by byte through the channel, and
// it is the oracle of the fast path, readRecord, which hands the fields that stand in the read
// buffer to a RecordScanner; both give the same values, the same line count and the same
// decision on the line ends.
//
// The reader counts the lines of its input as it reads them: a line ends at every LF, and at
// every CR that no LF follows. (A serial port's field ends at its CR without reading on, so there
// a CR LF counts as two.)
class DelimitedReader {
public:
    // The raw text of one field, its opening quote included, holds at most this many bytes.
    static constexpr std::size_t MaxFieldText = BasicRecordScanner::MaxFieldText;

    // `scanner` is readRecord's; it must follow the BASIC rules, as the read statement does.
    explicit DelimitedReader(Runtime& runtime, const RecordScanner& scanner = basicScanner())
        : m_runtime(runtime)
        , m_scanner(&scanner)
    {
    }

    // The scanner of the BASIC rules that readRecord takes unless told otherwise.
    static const RecordScanner& basicScanner();

    // Whether the input channel has no more data.
    bool atEnd(int number);
    void beginRead(int number);
    void readField(FixedField& target);
    void readField(std::string& target);
    void endRead();

    // Reads the next values.size() fields of a disk file at once, when they stand whole in its
    // read buffer and the scanner takes them; else consumes nothing and gives false, and the read
    // statement reads them. The values are views into the read buffer (or the scanner's own),
    // valid until the next read from the channel; `record` tells what the scanner saw. Not for a
    // keyboard input statement, whose values come from the typed line. Inline, since the record
    // loop calls it for every record.
    bool readRecord(Channel& channel, std::span<std::string_view> values, ScannedRecord& record)
    {
        record.fields = 0;
        if (!channel.holdsDiskFile())
            return false;
        if (&channel != m_stream)
            followStream(channel);
        std::span<const std::uint8_t> buffered = channel.readWindow();
        std::span<const char> window(
            reinterpret_cast<const char*>(buffered.data()), buffered.size());
        if (m_scanner->scan(window, m_lineEndStyle, values, record) != ScanResult::Record)
            return false;
        takeFields(channel, record);
        return true;
    }
    // Scans up to records.size() records of `fieldsPerRecord` fields that stand whole in the
    // read buffer of a disk file, as the scanner's scanRecords does, and consumes nothing: the
    // caller takes each with takeFields before it reads anything else. Gives how many.
    std::size_t scanRecords(Channel& channel, std::size_t fieldsPerRecord,
        std::span<std::string_view> values, std::span<ScannedRecord> records)
    {
        records.front().fields = 0;
        if (!channel.holdsDiskFile())
            return 0;
        if (&channel != m_stream)
            followStream(channel);
        std::span<const std::uint8_t> buffered = channel.readWindow();
        std::span<const char> window(
            reinterpret_cast<const char*>(buffered.data()), buffered.size());
        return m_scanner->scanRecords(window, m_lineEndStyle, fieldsPerRecord, values, records);
    }
    // After readRecord gave false, or for each record that scanRecords gave in turn: takes the
    // record.fields fields that the scanner took whole before it gave up (at least one) from the
    // read buffer, as the read statement would have read them.
    void takeFields(Channel& channel, const ScannedRecord& record)
    {
        channel.consume(record.consumed);
        m_lineEndStyle = record.convention;
        m_lineEnds += record.lineEnds;
    }

    // The 1-based line on which the field read last, or being read, begins.
    std::uint64_t fieldLine() const { return m_fieldLine; }
    // Whether the field read last by the read statement ended its line: at a line end outside
    // quotes, or at the end of the data (a last line without a line end).
    bool fieldEndsLine() const { return m_fieldEndsLine; }
    // The 1-based line of the next byte of the input.
    std::uint64_t nextLine() const { return m_lineEnds + 1; }
    // How the line ends of the input are read, as far as decided.
    LineEnds lineEnds() const { return m_lineEndStyle; }

private:
    std::string_view nextValue();
    // Collects the raw text of the next field from the channel, a byte at a time.
    std::string_view scanField(Channel& channel);
    // Starts the stream's own state when the channel is another than before.
    void followStream(const Channel& channel);
    void keep(std::uint8_t byte)
    {
        if (m_workFill == m_work.size())
            spillWork();
        m_work[m_workFill++] = static_cast<char>(byte);
    }
    void spillWork();

    Runtime& m_runtime;
    const RecordScanner* m_scanner = nullptr;
    std::string m_typedValue;
    std::string m_fieldText;
    // The work area that gathers a field's bytes; it is appended to the field text when full.
    std::array<char, 255> m_work{};
    std::size_t m_workFill = 0;
    // The stream whose line ends are decided and counted.
    const Channel* m_stream = nullptr;
    LineEnds m_lineEndStyle = LineEnds::Undecided;
    std::uint64_t m_lineEnds = 0;
    std::uint64_t m_fieldLine = 1;
    bool m_fieldEndsLine = false;
};

} // namespace tidemark
