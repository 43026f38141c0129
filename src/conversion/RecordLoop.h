#pragma once

#include "conversion/CsvReader.h"
#include "conversion/DelimitedReader.h"
#include "conversion/FixedField.h"
#include "conversion/LineWriter.h"
#include "conversion/RecordLayout.h"
#include "conversion/SlotValue.h"
#include "conversion/StepLocation.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark {

class Channel;
class Runtime;
class Transcoder;

// Where the reading of the input stands, for a diagnostic that names the field of a data error.
// All three are 1-based; field is 0 between two records.
struct RecordPosition {
    std::uint64_t line = 1; // the input line on which the field begins
    std::uint64_t record = 0; // the record being read, or the last one read between records
    std::size_t field = 0; // the field of that record being read
    // What the error's message alone would not say, such as "23 bytes into 15"; set just before
    // the loop raises, empty otherwise.
    std::string detail;

    // The line a field error names, as `reader` (of either rules) counts: the line on which
    // field `field` began, or between records (0) the line on which the next read starts;
    // `knownLine`, where not 0, is the line the reader no longer knows, such as a row's first.
    template <typename Reader>
    static std::uint64_t lineOf(const Reader& reader, std::size_t field, std::uint64_t knownLine)
    {
        if (knownLine != 0)
            return knownLine;
        return field != 0 ? reader.fieldLine() : reader.nextLine();
    }
};

// How the loop reads its records. The general path reads every field by the read statement, one
// field at a time; the fast path reads a record that stands whole in the input buffer in one
// pass and writes its lines straight into the output block, and leaves everything else to the
// general path. Both give the same bytes and the same errors; the general path alone exists so
// that the fast path can be checked against it.
enum class ReadPath : std::uint8_t {
    Fast,
    GeneralOnly,
};

// The conversion of records: until the input channel has no more data, one record of fields is
// read and its lines are written to the output channel, and a stop asked for by a signal ends the
// program between two records. The dialogue runs it on its two channels with the eight slots; any
// other driver that has opened an input and an output channel runs it the same way.
class RecordLoop {
public:
    // `scanner` is the fast path's, of the BASIC rules.
    RecordLoop(Runtime& runtime, RecordLayout layout, int inputNumber, int outputNumber,
        ReadPath path = ReadPath::Fast,
        const RecordScanner& scanner = DelimitedReader::basicScanner());

    // Returns when the input has no more data, after the last whole record was written; raises
    // on any error, and throws ProgramEnd at a record boundary when a stop was asked for.
    void run();
    // Reads the input as RFC 4180 CSV, a row a record (CsvReader), instead of by the BASIC rules:
    // a row of another length than the slots is "Bad record length".
    void setCsv(bool csv) { m_csv = csv; }
    // Converts each value (UTF-8) into the transcoder's character set before it is stored, the
    // widths counting its bytes; a value that it refuses is "Illegal function call".
    void setTranscoder(Transcoder* transcoder) { m_transcoder = transcoder; }
    // With strict rules a value longer than its slot is error 50 "FIELD overflow" instead of a
    // cut, and a line of the input that does not hold exactly one record is error 59 "Bad record
    // length"; the record is not written.
    void setStrict(bool strict) { m_strict = strict; }
    // Reads the next record as the names of the columns, before run: it is counted as a record
    // (the first) but not stored, cut or written. Gives false, reading nothing, when the input has
    // no data. `lines` gets the line on which each name begins.
    bool readHeader(std::vector<std::string>& names, std::vector<std::uint64_t>& lines);

    std::uint64_t recordsWritten() const { return m_recordsWritten; }
    // For each slot, how many values were longer than it and were cut.
    std::span<const std::uint64_t> cuts() const { return m_cuts; }
    // Where the reading stands now; after an error raised by a read, the field that failed.
    RecordPosition position() const;

private:
    void at(DriverCall call) const;
    bool fastRecord(Channel& input, Channel& output);
    // The `records` records of the batch in `window` by strict rules, up to the first that they
    // leave to the read statement; gives whether any was taken.
    // Up to `count` records of the batch from `first` on, stored one after another at `out`
    // (which has room for them), their bytes and lines added to `taken`; stops early where a
    // stop is asked for. Gives how many. With `Contained`, the values are views into `window`.
    template <bool Contained>
    std::size_t storeRecords(std::uint8_t* out, std::size_t first, std::size_t count,
        std::span<const char> window, ScannedRecord& taken);
    // The values of a record converted by the transcoder into the slots, the cuts counted; false,
    // and nothing counted, when one does not convert.
    bool encodeIntoSlots(std::span<const std::string_view> values);
    bool strictRecords(
        Channel& input, Channel& output, std::size_t records, std::span<const char> window);
    // The fields of a record by the scanner where it takes them and by the read statement
    // where it does not, into the slots; the values are then the slots' bytes.
    void readRecordInRuns(Channel& input);
    // Whether a record that the scanner took stands alone on its line with every value fitting
    // its slot, as strict rules want it.
    bool fitsStrictly(const ScannedRecord& record, std::span<const std::string_view> values) const;
    // The values of one record into the output, as the print statements of its slots would;
    // `source` holds the values, or is empty.
    // `converted` values are in the output's character set already.
    void writeValues(Channel& output, std::span<const std::string_view> values,
        std::span<const char> source = {}, bool converted = false);
    // The step of the print that writes byte `offset` of a record: that of the slot whose bytes,
    // its line end included, hold it.
    std::uint16_t printStepAt(std::size_t offset) const;
    void runCsv(Channel& input, Channel* output, bool fast);
    // The next row into the slots, or with `names` into the names, kept whole, and the line on
    // which each begins into `lines`.
    void readCsvRecord(
        Channel& input, std::vector<std::string>* names, std::vector<std::uint64_t>* lines);
    bool readCsvHeader(std::vector<std::string>& names, std::vector<std::uint64_t>& lines);
    // Raises 59 unless the value just read ends its row exactly when it is the last slot's.
    void checkRowLength(std::size_t slot, bool rowEnds);
    void readRecord();
    void writeRecord();
    void writeLine(std::size_t slot);
    void writeRecordLine();
    // Stores a value into its slot by the slot's alignment and pad, counting a cut; with strict
    // rules a cut raises 50 instead.
    void storeValue(std::size_t slot, std::string_view value);
    // Stores the bytes of a value that fit into its slot, the whole value being `length` bytes.
    void storeKept(std::size_t slot, std::string_view kept, std::size_t length);
    // Raises 5 with the transcoder's fault as the detail.
    [[noreturn]] void refuseValue();
    // With strict rules: raises 59 unless the field just read ends its line exactly when it is
    // the record's last.
    void checkLineEnd(std::size_t slot);

    Runtime& m_runtime;
    RecordLayout m_layout;
    RecordStore m_store;
    // Whether the scanner's values are views into the read window, which the store may then
    // read in chunks without a check.
    bool m_valuesInWindow = false;
    int m_inputNumber = 0;
    int m_outputNumber = 0;
    ReadPath m_path = ReadPath::Fast;
    DelimitedReader m_reader;
    LineWriter m_writer;
    std::vector<FixedField> m_slots;
    // The values of the record read by the fast path, views into the input buffer.
    std::vector<std::string_view> m_values;
    // What the scanner told of each record of a batch, and of the record read in runs.
    std::vector<ScannedRecord> m_batch;
    ScannedRecord m_scanned;
    // The value of the field being read by the general path.
    std::string m_value;
    std::vector<std::uint64_t> m_cuts;
    std::vector<std::uint8_t> m_encodedCuts;
    // Where each slot's bytes end in a record, its line end included.
    std::vector<std::size_t> m_slotEnds;
    std::vector<std::uint16_t> m_printSteps;
    bool m_csv = false;
    CsvReader m_csvReader;
    SlotValue m_slotValue;
    Transcoder* m_transcoder = nullptr;
    std::string m_detail;
    bool m_strict = false;
    // The line on which the record being read begins, and the line a 59 names instead of the
    // field's own.
    std::uint64_t m_recordLine = 1;
    std::uint64_t m_errorLine = 0;
    std::uint64_t m_recordsWritten = 0;
    std::uint64_t m_record = 0;
    std::size_t m_field = 0;
};

} // namespace tidemark
