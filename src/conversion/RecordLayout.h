#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tidemark {

// The slots of one record, by their widths, in the order in which the fields are read and their
// lines written: a record is that many fields, each written as one line of its slot's width and
// CR LF. The dialogue always uses the eight slots of FieldLayout; the command line may give
// others.
class RecordLayout {
public:
    static constexpr std::size_t MaxSlots = 64;
    static constexpr std::uint16_t MaxWidth = 32767;

    // The eight slots 25, 15, 8, 20, 15, 2, 20 and 50.
    RecordLayout();

    // 1 to MaxSlots widths, each 1 to MaxWidth; nothing for any other list.
    static std::optional<RecordLayout> fromWidths(std::span<const long> widths);
    // A list such as "10,5": decimal widths separated by single commas, nothing else (no blanks,
    // no signs, no empty item); nothing when it is not such a list or its widths do not fit.
    static std::optional<RecordLayout> parse(std::string_view list);

    std::size_t slotCount() const { return m_widths.size(); }
    std::uint16_t width(std::size_t slot) const { return m_widths[slot]; }
    std::span<const std::uint16_t> widths() const { return m_widths; }
    // The bytes of one record in the output: every slot's width and a CR LF after each.
    std::size_t recordBytes() const { return m_recordBytes; }

    bool operator==(const RecordLayout& other) const { return m_widths == other.m_widths; }

private:
    explicit RecordLayout(std::vector<std::uint16_t> widths);

    std::vector<std::uint16_t> m_widths;
    std::size_t m_recordBytes = 0;
};

} // namespace tidemark
