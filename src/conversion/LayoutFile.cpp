/*
 * Turns the text of a layout file into the slots of a record. The text goes to a CsvScanner step
 * by step; parse gathers the values into the cells of one row and hands each finished row to Rows.
 * There the first row becomes a map from column names to cell positions, and each later row
 * becomes a slot checked against a running start. The first fault is kept and ends the reading,
 * and finish then gives either that fault or the layout.
 */
#include "conversion/LayoutFile.h"

#include "text/CsvScanner.h"
#include "text/Utf8Decoder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tidemark {

namespace {

// The values index both ColumnNames and m_index, so the entries of ColumnNames must stay in this
// order: header looks up the name for its "missing column" message by position.
enum class Column : std::uint8_t { Name, Start, Length, Align, Pad };

constexpr std::array<std::pair<std::string_view, Column>, 5> ColumnNames = {{
    {"column", Column::Name},
    {"start", Column::Start},
    {"length", Column::Length},
    {"align", Column::Align},
    {"pad", Column::Pad},
}};

// Spreadsheets put a byte order mark before a UTF-8 text; it is no part of the first name.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A decimal number of digits only, below `limit`; nothing for anything else.
std::optional<std::uint64_t> number(std::string_view text, std::uint64_t limit)
{
    // Without this test an empty text would pass the loop and count as 0.
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the value is below the limit before it is multiplied again:
        // with a limit of 2^48 the next step stays under 2^52, far from an overflow.
        if (value >= limit)
            return std::nullopt;
    }
    return value;
}

// Whether `text` is one character of UTF-8.
bool isOneCharacter(std::string_view text)
{
    std::optional<std::u32string> characters = Utf8Decoder::decode(text);
    return characters && characters->size() == 1;
}

// Takes the rows one by one: the first names the columns, every other one is a slot.
class Rows {
public:
    explicit Rows(bool encoded)
        : m_encoded(encoded)
    {
    }

    // Gives false once a row is refused, which tells parse to stop.
    bool take(std::uint64_t line, std::vector<std::string>& cells)
    {
        m_lastLine = line;
        if (!m_haveHeader)
            return header(line, cells);
        return slot(line, cells);
    }

    // Moves the slots out, so it is to be called once, after the last row.
    LayoutFile::Result finish()
    {
        if (m_problem)
            return {std::nullopt, {}, *m_problem};
        if (m_slots.empty()) {
            // The line where a slot's row was looked for: the one after the header, or the
            // first of an empty file.
            return {std::nullopt, {}, {m_lastLine + 1, "no slots", std::nullopt, {}}};
        }
        return {RecordLayout::fromSlots(std::move(m_slots)), std::move(m_characterPads), {}};
    }

private:
    // Records the fault and gives false, so that a caller can return the call as its own result.
    bool fail(std::uint64_t line, std::string what, std::optional<std::string> value = {},
        std::string detail = {})
    {
        m_problem = LayoutFile::Problem{line, std::move(what), std::move(value), std::move(detail)};
        return false;
    }

    bool header(std::uint64_t line, std::vector<std::string>& cells)
    {
        m_haveHeader = true;
        if (!cells.empty() && cells.front().starts_with(ByteOrderMark))
            cells.front().erase(0, ByteOrderMark.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string_view name = trimmed(cells[i]);
            const auto* known = std::find_if(ColumnNames.begin(), ColumnNames.end(),
                [&](const auto& entry) { return LayoutFile::sameName(entry.first, name); });
            if (known == ColumnNames.end())
                return fail(line, "unknown column", std::string(name));
            // Refers to the entry of m_index itself, so the assignment below records the cell's
            // position. An entry already set means that the name came twice, even if the two
            // differ in case.
            std::optional<std::size_t>& index = m_index[static_cast<std::size_t>(known->second)];
            if (index)
                return fail(line, "duplicate column", std::string(name));
            index = i;
        }
        m_cellCount = cells.size();
        for (Column required : {Column::Name, Column::Length}) {
            if (!m_index[static_cast<std::size_t>(required)])
                return fail(line, "missing column",
                    std::string(ColumnNames[static_cast<std::size_t>(required)].first));
        }
        return true;
    }

    // The cell of `column` in a row, or an empty one where the row has none.
    std::string_view cell(const std::vector<std::string>& cells, Column column) const
    {
        // A column that the header lacks and a row shorter than the header both read as blank, so
        // the defaults apply. The view points into `cells` and must not outlive them.
        const std::optional<std::size_t>& index = m_index[static_cast<std::size_t>(column)];
        if (!index || *index >= cells.size())
            return {};
        return cells[*index];
    }

    bool slot(std::uint64_t line, std::vector<std::string>& cells)
    {
        if (cells.size() > m_cellCount) {
            return fail(line, "too many cells", std::nullopt,
                std::to_string(cells.size()) + ", the header names " + std::to_string(m_cellCount));
        }
        // Tested before the row is parsed: a layout of exactly MaxSlots rows passes, and the row
        // after it fails.
        if (m_slots.size() == RecordLayout::MaxSlots)
            return fail(line, "more than " + std::to_string(RecordLayout::MaxSlots) + " slots");
        Slot slot;
        // The name keeps the blanks around it; sameName leaves them out when it compares.
        slot.name = std::string(cell(cells, Column::Name));

        std::string_view length = trimmed(cell(cells, Column::Length));
        if (length.empty())
            return fail(line, "missing length");
        // The limit is exclusive, hence the 1 added: MaxWidth itself passes. Zero has a test of
        // its own, since number accepts it.
        std::optional<std::uint64_t> width = number(length, RecordLayout::MaxWidth + 1U);
        if (!width || *width == 0)
            return fail(line, "bad length", std::string(length));
        slot.width = static_cast<std::uint16_t>(*width);

        // Every start is checked against where the slot before ends; a far start cannot be
        // right, so the number stops growing well below an overflow.
        std::string_view start = trimmed(cell(cells, Column::Start));
        if (!start.empty()) {
            std::optional<std::uint64_t> at = number(start, std::uint64_t{1} << 48);
            if (!at)
                return fail(line, "bad start", std::string(start));
            // The first start sets the base, and a blank one leaves it at 0. With start 1 and
            // length 25 the next slot is expected at 26: a start of 27 leaves a gap, one of 25
            // overlaps.
            if (m_slots.empty()) {
                if (*at > 1)
                    return fail(
                        line, "bad start", std::string(start), "the first slot starts at 0 or 1");
                m_nextStart = *at;
            } else if (*at > m_nextStart) {
                return fail(line, "start " + std::to_string(*at) + " leaves a gap", std::nullopt,
                    "expected " + std::to_string(m_nextStart));
            } else if (*at < m_nextStart) {
                return fail(line, "start " + std::to_string(*at) + " overlaps the slot before",
                    std::nullopt, "expected " + std::to_string(m_nextStart));
            }
        }
        // Added also where the start cell is blank, so that a later row which does give its start
        // is still checked.
        m_nextStart += slot.width;

        std::string_view align = trimmed(cell(cells, Column::Align));
        if (LayoutFile::sameName(align, "right"))
            slot.align = SlotAlign::Right;
        else if (!align.empty() && !LayoutFile::sameName(align, "left"))
            return fail(line, "bad align", std::string(align), "left or right");

        // A pad of one blank reads as a blank cell: the default, a blank, all the same.
        std::string_view pad = cell(cells, Column::Pad);
        // Tested on the untrimmed cell, so a single tab is taken as the pad. A cell of several
        // blanks matches no branch and keeps the default.
        if (pad.size() == 1) {
            slot.pad = pad.front();
        } else if (m_encoded && isOneCharacter(pad)) {
            // The slot is appended further down, so the present count is its 0-based index.
            m_characterPads.push_back({m_slots.size(), std::string(pad)});
        } else if (!trimmed(pad).empty()) {
            return fail(
                line, "bad pad", std::string(pad), m_encoded ? "one character" : "one byte");
        }

        m_slots.push_back(std::move(slot));
        return true;
    }

    bool m_encoded = false;
    std::vector<LayoutFile::CharacterPad> m_characterPads;
    bool m_haveHeader = false;
    // For each Column value, the position of its cell in a row, or nothing where the header lacks
    // it.
    std::array<std::optional<std::size_t>, ColumnNames.size()> m_index{};
    std::size_t m_cellCount = 0;
    std::vector<Slot> m_slots;
    // Where the next slot has to start, counted from the base that the first row set.
    std::uint64_t m_nextStart = 0;
    std::uint64_t m_lastLine = 0;
    std::optional<LayoutFile::Problem> m_problem;
};

} // namespace

bool LayoutFile::sameName(std::string_view a, std::string_view b)
{
    a = trimmed(a);
    b = trimmed(b);
    // Only A to Z change, by adding 32 (A is 65, a is 97), whatever the locale; bytes of other
    // characters must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return lower(x) == lower(y); });
}

LayoutFile::Result LayoutFile::parse(std::string_view text, bool encoded)
{
    CsvScanner scanner;
    Rows rows(encoded);
    std::vector<std::string> cells;
    std::string value;
    auto take = [&](const CsvScanner::Step& step) {
        // A value may arrive over several steps; its pieces are joined until a boundary ends it.
        value += step.value;
        if (step.boundary == CsvScanner::Boundary::None)
            return true;
        cells.push_back(std::move(value));
        // A moved-from string has no specified content, so it is cleared before the next value is
        // joined.
        value.clear();
        if (step.boundary != CsvScanner::Boundary::Row)
            return true;
        // At the end of a row the scanner still names the line on which it began.
        bool taken = rows.take(scanner.rowLine(), cells);
        cells.clear();
        return taken;
    };
    bool going = true;
    while (going && !text.empty()) {
        CsvScanner::Step step = scanner.step(text);
        text.remove_prefix(step.consumed);
        going = take(step);
    }
    // The last row may lack a line end, and the scanner's finish closes it. After a refused row
    // this is skipped, so the first fault is not replaced.
    if (going)
        take(scanner.finish());
    return rows.finish();
}

} // namespace tidemark
