#include "conversion/RecordLayout.h"

#include "conversion/FieldLayout.h"

namespace tidemark {

RecordLayout::RecordLayout()
    : RecordLayout(
        std::vector<std::uint16_t>(FieldLayout::Widths.begin(), FieldLayout::Widths.end()))
{
}

RecordLayout::RecordLayout(std::vector<std::uint16_t> widths)
    : m_widths(std::move(widths))
{
    for (std::uint16_t width : m_widths)
        m_recordBytes += width + 2U;
}

std::optional<RecordLayout> RecordLayout::fromWidths(std::span<const long> widths)
{
    if (widths.empty() || widths.size() > MaxSlots)
        return std::nullopt;
    std::vector<std::uint16_t> checked;
    checked.reserve(widths.size());
    for (long width : widths) {
        if (width < 1 || width > MaxWidth)
            return std::nullopt;
        checked.push_back(static_cast<std::uint16_t>(width));
    }
    return RecordLayout(std::move(checked));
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
    if (!digits)
        return std::nullopt;
    widths.push_back(width);
    return fromWidths(widths);
}

} // namespace tidemark
