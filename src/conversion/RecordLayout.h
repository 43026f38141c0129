#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidemark {

// How a value stands in its slot: LSET puts it first and the padding after it, RSET the padding
// first. A value longer than its slot is cut on the right in both.
enum class SlotAlign : std::uint8_t { Left, Right };
// What one line of the fixed-width file holds: one field (the dialogue's files) or one whole
// record, its slots side by side.
enum class LineShape : std::uint8_t { Field, Record };
// What ends a line of the fixed-width file: CR LF (the dialogue's), a lone LF, or nothing at all.
enum class LineEnd : std::uint8_t { CrLf, Lf, None };
// The bytes of a line end.
std::string_view lineEndText(LineEnd end);

// One slot of a record: its width in bytes of the fixed-width file, how a value is placed in it,
// and its name where a layout file gave one.
struct Slot {
    std::string name; // empty: unnamed ("field N" in diagnostics)
    std::uint16_t width = 1; // 1..MaxWidth bytes of the fixed-width file
    SlotAlign align = SlotAlign::Left;
    char pad = ' '; // one byte of the fixed-width file

    bool operator==(const Slot&) const = default;
};

// Where a slot stands in a record of the fixed-width file: its first byte's offset from the
// record's start, its width, and 0xFFFF for a right-aligned slot (0 for a left-aligned one), a
// mask of the padding before the value.
struct SlotPlace {
    std::uint32_t offset = 0;
    std::uint16_t width = 0;
    std::uint16_t rightMask = 0;
};

// The slots of one record, in the order in which the fields are read and written, and the shape
// of the fixed-width file's lines. The dialogue always uses the default: the eight slots of
// FieldLayout, left-aligned and padded with blanks, each written as one line and CR LF. The
// command line may give any other.
class RecordLayout {
public:
    static constexpr std::size_t MaxSlots = 10000;
    static constexpr std::uint16_t MaxWidth = 32767;

    // The eight slots 25, 15, 8, 20, 15, 2, 20 and 50, a field a line, CR LF.
    RecordLayout();

    // 1 to MaxSlots widths, each 1 to MaxWidth, unnamed, left-aligned and padded with blanks;
    // nothing for any other list.
    static std::optional<RecordLayout> fromWidths(std::span<const long> widths);
    // A list such as "10,5": decimal widths separated by single commas, nothing else (no blanks,
    // no signs, no empty item); nothing when it is not such a list or its widths do not fit.
    static std::optional<RecordLayout> parse(std::string_view list);
    // 1 to MaxSlots slots, each 1 to MaxWidth wide; nothing otherwise.
    static std::optional<RecordLayout> fromSlots(std::vector<Slot> slots);

    // The same slots with another shape of lines.
    RecordLayout withShape(LineShape lines, LineEnd end) const;

    std::size_t slotCount() const { return m_widths.size(); }
    const Slot& slot(std::size_t i) const { return m_slots[i]; }
    std::uint16_t width(std::size_t i) const { return m_widths[i]; }
    std::span<const std::uint16_t> widths() const { return m_widths; }
    LineShape lines() const { return m_lines; }
    LineEnd lineEnd() const { return m_lineEnd; }
    // The bytes of the line end: 2, 1 or 0.
    std::size_t lineEndBytes() const;
    // The bytes of one record in the fixed-width file, its line ends included.
    std::size_t recordBytes() const { return m_recordBytes; }
    // Whether any slot has a name.
    bool hasNames() const;
    // The shape of the dialogue's files, whatever the widths: every slot left-aligned and padded
    // with blanks, one field a line, CR LF.
    bool isDefault() const { return m_plain; }
    // The dialogue's layout itself: its shape and its eight widths.
    bool isDialogue() const { return m_dialogue; }

    // Records up to this many bytes have an image.
    static constexpr std::size_t ImageLimit = 65536;
    // The bytes of a record whose every slot is all pad, its line ends in place, followed by
    // ImageSlack bytes or more (up to a multiple of 32 and 64 beyond it): a store copies it
    // 32 bytes at a time and puts the values over it. Empty for a record above ImageLimit.
    static constexpr std::size_t ImageSlack = 64;
    std::span<const std::uint8_t> image() const { return m_image; }
    // Each slot's place in the record, in slot order.
    std::span<const SlotPlace> places() const { return {m_places.data(), slotCount()}; }
    // The offset just past slot i and the line end that may follow it: the next slot's offset,
    // or recordBytes() after the last slot.
    std::size_t slotEnd(std::size_t i) const { return m_places[i + 1].offset; }
    // Whether any slot is right-aligned.
    bool alignsRight() const { return m_alignsRight; }

    bool operator==(const RecordLayout& other) const;

private:
    explicit RecordLayout(std::vector<Slot> slots);
    void measure();
    void placeSlots();

    std::vector<Slot> m_slots;
    // The slots' widths once more, in one array for the loops that need nothing else.
    std::vector<std::uint16_t> m_widths;
    LineShape m_lines = LineShape::Field;
    LineEnd m_lineEnd = LineEnd::CrLf;
    std::size_t m_recordBytes = 0;
    bool m_plain = true;
    bool m_alignsRight = false;
    bool m_dialogue = false;
    // The slots' places and one more, past the record's end.
    std::vector<SlotPlace> m_places;
    std::vector<std::uint8_t> m_image;
};

} // namespace tidemark
