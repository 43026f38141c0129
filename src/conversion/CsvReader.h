#pragma once

#include "conversion/CsvRecordScanner.h"
#include "text/CsvScanner.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tidemark {

class Channel;
class SlotValue;

// Reads the rows of RFC 4180 CSV (the rules of CsvScanner) from an input channel, a row a
// record: the general path takes a value at a time in pieces through the channel's window, so
// that a value of any length passes with flat memory; the fast path, readRecord, hands a row
// that stands whole in the window to CsvRecordScanner. Both give the same values and count the
// same lines. Every byte is data: the input channel is opened to read 1Ah as data too.
class CsvReader {
public:
    // What ended the value that readValue read.
    enum class ValueEnd : std::uint8_t {
        Field, // a comma: another field of the same row follows
        Row, // a line end or the end of the data: the row is complete
        Fault, // the slot's transcoder refused the value; nothing more of it was read
    };

    // Passes over empty lines; whether no row remains.
    bool atEnd(Channel& input);
    // The values.size() fields of the next row when it stands whole in the read window and has
    // that many (with `asciiOnly`, and every value is ASCII); else consumes nothing and gives
    // false. The values are views into the window, valid until the next read from the channel.
    bool readRecord(Channel& input, std::span<std::string_view> values, bool asciiOnly = false);
    // The next value of the row into `value`, whose begin() was called.
    ValueEnd readValue(Channel& input, SlotValue& value);

    // The 1-based line on which the row read last, or being read, begins.
    std::uint64_t rowLine() const { return m_scanner.rowLine(); }
    // The 1-based line on which the field read last, or being read, begins.
    std::uint64_t fieldLine() const { return m_scanner.fieldLine(); }
    // The 1-based line of the next byte.
    std::uint64_t nextLine() const { return m_scanner.lineEnds() + 1; }

private:
    // The bytes that wait for the scanner: the channel's window, filled by a read when empty,
    // or the one byte that a channel without a window gave; empty at the end of the data.
    std::string_view window(Channel& input);
    void consume(Channel& input, std::size_t count);

    CsvScanner m_scanner;
    CsvRecordScanner m_fast;
    ScannedRecord m_scanned;
    // A byte read from a channel that shows no window, waiting for the scanner.
    bool m_pending = false;
    char m_byte = 0;
};

} // namespace tidemark
