/*
 * Turns a list of slots and a line shape into the tables from which fixed-width records are
 * written. Input from outside comes through factories that check the slot count and widths and
 * give nothing on a bad list; the private constructor checks nothing. Every construction from
 * slots, and every change of shape, ends in one measuring pass that derives the record size, the
 * shape flags, the slot offsets and a blank image of the record. Those derived members must stay
 * in step with the slots and line settings.
 */
#include "conversion/RecordLayout.h"

#include "conversion/FieldLayout.h"

#include <algorithm>
#include <string_view>

namespace tidemark {

namespace {

std::vector<Slot> slotsOfWidths(std::span<const std::uint16_t> widths)
{
    std::vector<Slot> slots(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i)
        slots[i].width = widths[i];
    return slots;
}

} // namespace

RecordLayout::RecordLayout()
    : RecordLayout(slotsOfWidths(FieldLayout::Widths))
{
}

RecordLayout::RecordLayout(std::vector<Slot> slots)
    : m_slots(std::move(slots))
{
    m_widths.reserve(m_slots.size());
    for (const Slot& slot : m_slots)
        m_widths.push_back(slot.width);
    measure();
}

// Recomputes from the slots, m_widths and the line settings, so it must run again after any of
// them changes. The record size comes before placeSlots, which decides by it whether to build an
// image.
void RecordLayout::measure()
{
    std::size_t fieldBytes = 0;
    for (std::uint16_t width : m_widths)
        fieldBytes += width;
    // Widths 10 and 5 with CR LF give 15 + 2 * 2 = 19 bytes with a field a line, but 15 + 2 = 17
    // as one record line.
    std::size_t lines = m_lines == LineShape::Field ? m_slots.size() : 1;
    m_recordBytes = fieldBytes + lines * lineEndBytes();
    m_plain = m_lines == LineShape::Field && m_lineEnd == LineEnd::CrLf
        && std::all_of(m_slots.begin(), m_slots.end(),
            [](const Slot& slot) { return slot.align == SlotAlign::Left && slot.pad == ' '; });
    // The four-iterator std::equal compares lengths too, so a list that merely begins with the
    // dialogue's widths does not match.
    m_dialogue = m_plain
        && std::equal(m_widths.begin(), m_widths.end(), FieldLayout::Widths.begin(),
            FieldLayout::Widths.end());
    m_alignsRight = std::any_of(m_slots.begin(), m_slots.end(),
        [](const Slot& slot) { return slot.align == SlotAlign::Right; });
    placeSlots();
}

void RecordLayout::placeSlots()
{
    const std::string_view lineEnd = lineEndText(m_lineEnd);
    const bool imaged = m_recordBytes <= ImageLimit;
    // The extra last entry holds only the record's end, which lets slotEnd read entry i + 1 for
    // the last slot as well. Places are filled even when the record is too long for an image.
    m_places.assign(m_slots.size() + 1, SlotPlace{});
    m_image.clear();
    if (imaged) {
        // Past the record: pads, never part of a record, only read by the stores' last chunks.
        m_image.assign((m_recordBytes + 31) / 32 * 32 + ImageSlack, ' ');
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        m_places[i] = {static_cast<std::uint32_t>(at), slot.width,
            static_cast<std::uint16_t>(slot.align == SlotAlign::Right ? 0xFFFF : 0)};
        if (imaged)
            std::fill_n(m_image.begin() + static_cast<std::ptrdiff_t>(at), slot.width, slot.pad);
        at += slot.width;
        if (m_lines == LineShape::Field || i + 1 == m_slots.size()) {
            if (imaged)
                std::copy(lineEnd.begin(), lineEnd.end(),
                    m_image.begin() + static_cast<std::ptrdiff_t>(at));
            at += lineEnd.size();
        }
    }
    m_places.back().offset = static_cast<std::uint32_t>(at);
}

std::optional<RecordLayout> RecordLayout::fromWidths(std::span<const long> widths)
{
    if (widths.empty() || widths.size() > MaxSlots)
        return std::nullopt;
    std::vector<Slot> slots(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Checked while still a long: after the cast, 65537 would pass as 1.
        if (widths[i] < 1 || widths[i] > MaxWidth)
            return std::nullopt;
        slots[i].width = static_cast<std::uint16_t>(widths[i]);
    }
    return RecordLayout(std::move(slots));
}

std::optional<RecordLayout> RecordLayout::parse(std::string_view list)
{
    std::vector<long> widths;
    long width = 0;
    bool digits = false;
    for (char c : list) {
        if (c == ',') {
            if (!digits || widths.size() == MaxSlots)
                return std::nullopt;
            widths.push_back(width);
            width = 0;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            // Stops growing once past the largest width, so that a long run of digits cannot
            // overflow; such a width is refused below anyway.
            if (width <= MaxWidth)
                width = width * 10 + (c - '0');
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty list and a trailing comma, as in "10,", which both leave no digit pending.
    if (!digits)
        return std::nullopt;
    widths.push_back(width);
    return fromWidths(widths);
}

std::optional<RecordLayout> RecordLayout::fromSlots(std::vector<Slot> slots)
{
    if (slots.empty() || slots.size() > MaxSlots)
        return std::nullopt;
    for (const Slot& slot : slots) {
        if (slot.width < 1 || slot.width > MaxWidth)
            return std::nullopt;
    }
    return RecordLayout(std::move(slots));
}

RecordLayout RecordLayout::withShape(LineShape lines, LineEnd end) const
{
    RecordLayout shaped = *this;
    shaped.m_lines = lines;
    shaped.m_lineEnd = end;
    shaped.measure();
    return shaped;
}

std::string_view lineEndText(LineEnd end)
{
    switch (end) {
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::None:
        break;
    }
    return {};
}

std::size_t RecordLayout::lineEndBytes() const
{
    return lineEndText(m_lineEnd).size();
}

bool RecordLayout::hasNames() const
{
    return std::any_of(
        m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot.name.empty(); });
}

bool RecordLayout::operator==(const RecordLayout& other) const
{
    // The other members are derived from these three. Slots compare with their names, so layouts
    // that differ only in a name are unequal.
    return m_slots == other.m_slots && m_lines == other.m_lines && m_lineEnd == other.m_lineEnd;
}

} // namespace tidemark
