/*
 * Turns error codes, positions and counts into diagnostic text and returns it as strings; writing
 * them out is left to the caller. The error and warning builders give a complete line, from the
 * program's prefix to the newline, with the text for a code looked up in MessageTable.
 * layoutProblem and headerMismatch leave out both, since their text goes into a usage error, and
 * slotLabel gives only a fragment for use inside another message. The functions share no state, so
 * they can be called in any order.
 */
#include "cli/Diagnostic.h"

#include "cli/QuoteName.h"
#include "runtime/errors/MessageTable.h"

#include <algorithm>
#include <vector>

namespace tidemark {

namespace {

constexpr std::string_view Program = "tidemark: ";

// "field N", and the slot's name in parentheses where the layout names it.
std::string fieldLabel(std::uint64_t field, std::string_view name)
{
    std::string label = "field " + std::to_string(field);
    if (!name.empty())
        label += " (" + quoteName(name) + ")";
    return label;
}

// The detail of a problem after its text, in parentheses, where there is one.
void appendDetail(std::string& out, std::string_view detail)
{
    // The detail goes out as it stands, unlike names and values, so bytes of the input have to be
    // quoted before they get here.
    if (detail.empty())
        return;
    out += " (";
    out += detail;
    out += ')';
}

} // namespace

std::string Diagnostic::dataError(
    std::string_view input, const DataPosition& position, std::uint16_t code)
{
    std::string out(Program);
    out += quoteName(input);
    out += ':';
    out += std::to_string(position.line);
    out += ": record ";
    out += std::to_string(position.record);
    out += ", ";
    out += fieldLabel(position.field, position.name);
    out += ": ";
    out += MessageTable::errorText(code);
    appendDetail(out, position.detail);
    out += '\n';
    return out;
}

std::string Diagnostic::recordError(std::string_view input, std::uint64_t record,
    std::string_view field, std::uint16_t code, std::string_view detail)
{
    std::string out(Program);
    out += quoteName(input);
    out += ": record ";
    out += std::to_string(record);
    out += ", ";
    out += field;
    out += ": ";
    out += MessageTable::errorText(code);
    appendDetail(out, detail);
    out += '\n';
    return out;
}

std::string Diagnostic::fileError(std::string_view operand, std::uint16_t code)
{
    std::string out(Program);
    out += quoteName(operand);
    out += ": ";
    out += MessageTable::errorText(code);
    out += '\n';
    return out;
}

std::string Diagnostic::plainError(std::uint16_t code)
{
    std::string out(Program);
    out += MessageTable::errorText(code);
    out += '\n';
    return out;
}

std::string Diagnostic::layoutProblem(std::string_view file, const LayoutFile::Problem& problem)
{
    std::string out = quoteName(file);
    if (problem.line != 0) {
        out += ':';
        out += std::to_string(problem.line);
    }
    out += ": ";
    out += problem.what;
    // Tested for presence, not for emptiness: an empty value still shows as ''.
    if (problem.value) {
        out += ' ';
        out += quoteValue(*problem.value);
    }
    appendDetail(out, problem.detail);
    return out;
}

std::string Diagnostic::slotLabel(const RecordLayout& layout, std::size_t i)
{
    return fieldLabel(i + 1, layout.slot(i).name);
}

std::string Diagnostic::headerMismatch(std::string_view input, std::uint64_t line,
    std::size_t field, std::string_view found, std::string_view expected)
{
    // quoteValue puts quotes around plain text too, so an empty header field shows as '' and not
    // as a gap.
    return quoteName(input) + ":" + std::to_string(line) + ": field " + std::to_string(field)
        + " of the header is " + quoteValue(found) + ", the layout names it "
        + quoteValue(expected);
}

std::string Diagnostic::cutWarning(const RecordLayout& layout, std::span<const std::uint64_t> cuts)
{
    constexpr std::size_t MostNamed = 5;
    std::uint64_t total = 0;
    std::vector<std::size_t> slots;
    // An index in cuts is also the slot's index, so the layout needs a slot for each nonzero
    // entry. With cuts of 6, 0 and 31, total becomes 37 and slots holds 0 and 2.
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        total += cuts[i];
        if (cuts[i] != 0)
            slots.push_back(i);
    }
    if (total == 0)
        return {};
    // Sorts the indices and not the counts, so each count keeps its slot: 0 and 2 become 2 and 0,
    // as 31 is more than 6.
    std::stable_sort(slots.begin(), slots.end(),
        [&](std::size_t a, std::size_t b) { return cuts[a] > cuts[b]; });
    std::string out(Program);
    out += "warning: ";
    out += std::to_string(total);
    out += total == 1 ? " value was cut to fit its slot ("
                      : " values were cut to fit their slots (";
    // Slots past the fifth go unnamed, but total has counted them: seven slots with one cut each
    // give 7 values and five names.
    for (std::size_t n = 0; n < slots.size() && n < MostNamed; ++n) {
        std::size_t slot = slots[n];
        if (n != 0)
            out += ", ";
        const std::string& name = layout.slot(slot).name;
        out += name.empty() ? "field " + std::to_string(slot + 1) : quoteName(name);
        out += ": ";
        out += std::to_string(cuts[slot]);
    }
    out += ")\n";
    return out;
}

std::string Diagnostic::overlongWarning(
    std::size_t maxWidth, std::span<const std::pair<std::string, std::uint64_t>> columns)
{
    constexpr std::size_t MostNamed = 5;
    if (columns.empty())
        return {};
    std::vector<std::size_t> order(columns.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return columns[a].second > columns[b].second; });
    std::string out(Program);
    out += "warning: ";
    out += std::to_string(columns.size());
    out += columns.size() == 1 ? " column holds values" : " columns hold values";
    out += " longer than " + std::to_string(maxWidth) + " bytes, the widest slot (";
    for (std::size_t n = 0; n < order.size() && n < MostNamed; ++n) {
        if (n != 0)
            out += ", ";
        // Unlike cutWarning, there is no fallback to a field number here: a column without a name
        // has to come with its label already in place.
        out += quoteName(columns[order[n]].first);
        out += ": ";
        out += std::to_string(columns[order[n]].second);
    }
    out += ")\n";
    return out;
}

} // namespace tidemark
