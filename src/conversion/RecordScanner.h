#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tidemark {

// How the line ends of an input stream are read. A stream opened by a file name is decided by its
// first line end where a field may end: a CR makes it a DOS text, read by the old rules to the
// byte (a line feed alone is dropped and the field runs on); an LF makes it a Linux text, in which
// every such LF that does not follow a CR is read as CR LF. The named devices are always DOS.
enum class LineEnds : std::uint8_t {
    Undecided,
    Dos,
    Linux,
};

// What a scanner tells of the fields it scanned.
struct ScannedRecord {
    // The fields scanned whole: all that were wanted, or, when the scanner gave up, those before
    // the field it gave up on (perhaps none). Everything below tells of these fields.
    std::size_t fields = 0;
    // The bytes of the window that the fields took, the delimiter of the last one included.
    std::size_t consumed = 0;
    // The lines that end within those bytes, inside quotes too: every LF, and every CR that no
    // LF follows.
    std::uint32_t lineEnds = 0;
    // The fields whose delimiter is a line end (outside quotes), and whether the last one's is.
    // A record that stands alone on its line has one such field, its last.
    std::uint32_t lineEndFields = 0;
    bool endsAtLineEnd = false;
    // The input's line end convention after the fields.
    LineEnds convention = LineEnds::Undecided;

    bool standsOnOneLine() const { return lineEndFields == 1 && endsAtLineEnd; }
};

// What a scan gives: the fields, or the word that the general path must read them.
enum class ScanResult : std::uint8_t {
    Record,
    General,
};

// The fast path of a delimited reader: a pure stage that takes the bytes waiting in the input
// buffer and gives the values of the next fields, or gives up, and then nothing is consumed and
// the reader's general path (byte by byte through the channel) reads those fields instead. No
// I/O, no run-time: what a scanner may not decide from the window alone (the end of the data, a
// field that runs past the window, a byte whose meaning the channel decides) it gives up on.
//
// Every scanner gives, for every window it does not give up on, exactly the values, the bytes
// consumed, the line count and the line end convention that its general path gives for the same
// bytes; the general path is the oracle, and the differential fuzz target holds each scanner to
// it. A scanner may give up on anything, so a new one can start small.
//
// `values.size()` is the number of fields wanted; it need not be a whole record (a stream of
// fields may be scanned in parts when a record does not fit the window, the parts' values kept
// before the window moves on). The values are views into the window, or into storage of the
// scanner's own (a dialect whose values are not runs of the input, such as a CSV value with
// doubled quotes); either stays valid until the next scan or until the window is consumed.
//
// A dialect plugs in as a class of its own beside BasicRecordScanner (the BASIC sequential
// rules): its scan, its table of cases, and the general path it is checked against. Variants of
// one dialect (scalar, SSE2, AVX2) are scanners of the same rules and are checked against the
// same general path. A dialect that reads rows as records (RFC 4180 CSV) gives one row per scan:
// a row that ends before `values.size()` fields, or holds more, is its general path's to raise.
class RecordScanner {
public:
    virtual ~RecordScanner() = default;

    // Scans `values.size()` fields (at least one) from the start of `window`, the stream's line
    // ends read as `convention` says so far. On Record, `values` and `record` are filled. On
    // General, the first `record.fields` values and the record tell of the fields before the
    // one given up on: a caller may take them and leave only the rest to the general path (a
    // dialect that cannot tell gives no fields).
    virtual ScanResult scan(std::span<const char> window, LineEnds convention,
        std::span<std::string_view> values, ScannedRecord& record) const = 0;

    // Scans up to records.size() records of `fieldsPerRecord` fields, one after another from the
    // start of `window`, record r into values[r * fieldsPerRecord ...] and records[r]; gives how
    // many it scanned before it gave up or had them all. Each record tells of its own bytes and
    // lines, so a caller takes them one at a time. When it gives up on the first, records[0]
    // tells of the whole fields before the one given up on, as scan does. A scanner that sees
    // bytes in blocks does that once for many short records this way.
    virtual std::size_t scanRecords(std::span<const char> window, LineEnds convention,
        std::size_t fieldsPerRecord, std::span<std::string_view> values,
        std::span<ScannedRecord> records) const
    {
        std::size_t offset = 0;
        for (std::size_t done = 0; done < records.size(); ++done) {
            if (scan(window.subspan(offset), convention,
                    values.subspan(done * fieldsPerRecord, fieldsPerRecord), records[done])
                != ScanResult::Record)
                return done;
            offset += records[done].consumed;
            convention = records[done].convention;
        }
        return records.size();
    }

    // Whether every value it gives is a view into the window, never into storage of its own:
    // its values may then be read in chunks up to the window's slack without a check.
    virtual bool viewsIntoWindow() const { return false; }
};

} // namespace tidemark
