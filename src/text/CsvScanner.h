#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tidemark {

// The RFC 4180 reading of delimited text, as spreadsheets and most tools write it, with the
// answers of the common readers where the RFC is silent: a row ends at CR LF, LF or CR outside
// quotes; a field that starts with a double quote is quoted, and "" inside it stands for one
// quote; after the closing quote, bytes up to the next comma or line end are kept as they come
// (a quote among them is data); blanks and every other byte are data; a quote left open at the
// end of the data ends its value there; a line with nothing on it is no row.
//
// The scanner is pure: bytes go in, values and boundaries come out, and it keeps only its state
// between two calls, so a value of any length passes through in pieces. It also counts the lines
// it has passed as an editor counts them: at every LF, and at every CR that no LF follows, inside
// quotes too.
//
// Two ways through the same state: step() takes the bytes of a window one piece at a time (the
// general path); scanRecord() takes a whole row that stands in the window in one pass and gives
// its values as views, or leaves it to step() (the fast path). Both give the same values, rows
// and line counts for every input.
class CsvScanner {
public:
    // What ends the piece that step() gave.
    enum class Boundary : std::uint8_t {
        None, // the value goes on (in the next piece or the next window)
        Field, // a comma ended the value; another field of the same row follows
        Row, // a line end, or the end of the data, ended the value and its row
    };

    struct Step {
        std::size_t consumed = 0; // bytes of the window taken
        std::string_view value; // the next bytes of the current value (a view into the window)
        Boundary boundary = Boundary::None;
    };

    enum class FastResult : std::uint8_t {
        Record, // the row stood whole in the window and had exactly the fields asked for
        General, // nothing consumed: step() reads it
    };

    // Takes bytes from the front of `window` (at least one; the window is not empty) up to the
    // end of the next piece of a value, a boundary or the end of the window. Empty lines between
    // rows are passed over without a piece.
    Step step(std::string_view window);
    // At the end of the data: ends the row in progress (a Row boundary, perhaps with an empty last
    // value after a comma), or gives Boundary::None when no row had begun.
    Step finish();

    // The fast path: when the window holds a whole row of exactly values.size() fields, each
    // unquoted or quoted without a doubled quote and with nothing after its closing quote, fills
    // `values` with views into the window, sets `consumed` past its line end and gives Record.
    // Anything else gives General and changes nothing; so does a row whose line end is a CR last
    // in the window (an LF may follow it). After a Record the scanner stands at the next row.
    FastResult scanRecord(
        std::string_view window, std::span<std::string_view> values, std::size_t& consumed);

    // Counts a row that another scanner of these rules took from the start of the window (the
    // scanner stood at a row's start): its `lineEnds` line ends, its own included.
    void passRecord(std::uint64_t lineEnds);

    // Whether a row begins at the next byte, with nothing to skip first.
    bool atRowStart() const { return m_state == State::RowStart; }
    // Whether no row is in progress (the next byte starts a row or an empty line).
    bool betweenRows() const { return m_state == State::RowStart || m_state == State::AfterCr; }
    // Line ends passed so far; the next byte is on line lineEnds() + 1.
    std::uint64_t lineEnds() const { return m_lineEnds; }
    // The 1-based line on which the row in progress, or the last one, began.
    std::uint64_t rowLine() const { return m_rowLine; }
    // The 1-based line on which the field in progress, or the last one, began.
    std::uint64_t fieldLine() const { return m_fieldLine; }

private:
    enum class State : std::uint8_t {
        RowStart, // before a row, or before an empty line
        AfterCr, // a CR ended a row or an empty line: an LF now belongs to it
        FieldStart, // after a comma, or at a row's first byte
        Unquoted, // in an unquoted value, or after the closing quote of a quoted one
        Quoted, // inside quotes
        QuoteInQuoted, // a quote inside quotes: doubled, or the closing one
    };

    Step endRow(std::size_t consumed, std::string_view value, bool crEnds);

    State m_state = State::RowStart;
    std::uint64_t m_lineEnds = 0;
    std::uint64_t m_rowLine = 1;
    std::uint64_t m_fieldLine = 1;
    // The last byte taken was a CR inside quotes: an LF first in the next window is its pair.
    bool m_quotedCr = false;
};

} // namespace tidemark
