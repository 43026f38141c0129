/*
 * Checks the rules for building a fixed-width record layout and for working out its size in bytes.
 * A layout comes from the default constructor, from a text list of widths or from a vector of
 * slots; the last two give an empty optional for input outside the limits. withShape then yields a
 * layout with the same slots under another line shape or line end, which changes the byte count.
 * The tests share no state, and the larger ones are tables whose row names show up in a failure.
 */
#include "conversion/RecordLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tidemark {
namespace {

// The widths add up to 155 bytes, and the CR LF after each of the eight slots adds 16, which makes
// 171.
TEST(RecordLayout, TheDefaultIsTheEightSlotsOf171Bytes)
{
    RecordLayout layout;
    EXPECT_EQ(std::vector<std::uint16_t>(layout.widths().begin(), layout.widths().end()),
        (std::vector<std::uint16_t>{25, 15, 8, 20, 15, 2, 20, 50}));
    EXPECT_EQ(layout.recordBytes(), 171u);
}

TEST(RecordLayout, AWidthsListIsParsedOrRefusedWhole)
{
    // Holds 10000 widths of 1, the longest list that is accepted; the row after it adds one more
    // item and must be refused.
    std::string most;
    for (int i = 0; i < 10000; ++i)
        most += i == 0 ? "1" : ",1";
    const struct {
        const char* name;
        std::string list;
        // Empty where the list must be refused. Good items do not survive a bad one: "10,0" gives
        // no layout, not a single slot of 10.
        std::optional<std::vector<std::uint16_t>> widths;
    } cases[] = {
        {"two slots", "10,5", std::vector<std::uint16_t>{10, 5}},
        {"one slot", "7", std::vector<std::uint16_t>{7}},
        {"the limits", "1,32767", std::vector<std::uint16_t>{1, 32767}},
        {"leading zeros", "007,05", std::vector<std::uint16_t>{7, 5}},
        {"10000 slots", most, std::vector<std::uint16_t>(10000, 1)},
        {"10001 slots", most + ",1", std::nullopt},
        {"empty", "", std::nullopt},
        {"a width of 0", "10,0", std::nullopt},
        {"a width past the limit", "32768", std::nullopt},
        {"a very long number", "99999999999999999999999", std::nullopt},
        {"an empty item", "10,,5", std::nullopt},
        {"a trailing comma", "10,5,", std::nullopt},
        {"a leading comma", ",10", std::nullopt},
        {"a blank", "10, 5", std::nullopt},
        {"a sign", "+10", std::nullopt},
        {"a negative width", "-1", std::nullopt},
        {"a letter", "10x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RecordLayout> layout = RecordLayout::parse(c.list);
        // Has to stop the test on a mismatch, because the lines below dereference both optionals.
        ASSERT_EQ(layout.has_value(), c.widths.has_value());
        if (!layout)
            continue;
        EXPECT_EQ(std::vector<std::uint16_t>(layout->widths().begin(), layout->widths().end()),
            *c.widths);
        std::size_t bytes = 0;
        // In the default shape each slot carries its own CR LF, so "10,5" makes 12 + 7 = 19 bytes.
        for (std::uint16_t width : *c.widths)
            bytes += width + 2u;
        EXPECT_EQ(layout->recordBytes(), bytes);
    }
}

// isDefault() depends on the shape, not on widths, names or the number of slots: two slots of 4
// still count as default, while right alignment, a zero pad, a bare LF or one line per record does
// not.
TEST(RecordLayout, TheShapeDecidesTheRecordsBytesAndWhetherItIsTheDialogues)
{
    Slot name{"name", 10, SlotAlign::Left, ' '};
    Slot amount{"amount", 6, SlotAlign::Right, '0'};
    Slot plain{"", 4, SlotAlign::Left, ' '};
    const struct {
        const char* name;
        std::vector<Slot> slots;
        LineShape lines;
        LineEnd end;
        // The widths plus one line end per slot for LineShape::Field, or one per record for
        // LineShape::Record: three slots of 4 with CR LF take 12 + 2 = 14 bytes as a record line.
        std::size_t recordBytes;
        bool isDefault;
    } cases[] = {
        {"plain slots, a field a line, CR LF", {plain, plain}, LineShape::Field, LineEnd::CrLf, 12,
            true},
        {"a named plain slot is still the plain shape", {name}, LineShape::Field, LineEnd::CrLf, 12,
            true},
        {"a right-aligned slot", {name, amount}, LineShape::Field, LineEnd::CrLf, 20, false},
        {"a left slot padded with zeros", {{"", 3, SlotAlign::Left, '0'}}, LineShape::Field,
            LineEnd::CrLf, 5, false},
        {"a field a line, LF", {plain, plain}, LineShape::Field, LineEnd::Lf, 10, false},
        {"a field a line, no line end", {plain, plain}, LineShape::Field, LineEnd::None, 8, false},
        {"a record a line, CR LF", {plain, plain, plain}, LineShape::Record, LineEnd::CrLf, 14,
            false},
        {"a record a line, LF", {plain, plain, plain}, LineShape::Record, LineEnd::Lf, 13, false},
        {"a record a line, no line end", {plain, plain, plain}, LineShape::Record, LineEnd::None,
            12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RecordLayout> slots = RecordLayout::fromSlots(c.slots);
        ASSERT_TRUE(slots);
        RecordLayout layout = slots->withShape(c.lines, c.end);
        EXPECT_EQ(layout.recordBytes(), c.recordBytes);
        EXPECT_EQ(layout.isDefault(), c.isDefault);
        EXPECT_EQ(layout.lines(), c.lines);
        EXPECT_EQ(layout.lineEnd(), c.end);
        ASSERT_EQ(layout.slotCount(), c.slots.size());
        for (std::size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_EQ(layout.slot(i), c.slots[i]);
            EXPECT_EQ(layout.width(i), c.slots[i].width);
        }
    }
    EXPECT_TRUE(RecordLayout().isDefault());
    // Equality takes the line shape into account, and the shape spelled out here is the one a new
    // layout already has.
    EXPECT_EQ(RecordLayout().withShape(LineShape::Field, LineEnd::CrLf), RecordLayout());
    EXPECT_FALSE(RecordLayout().withShape(LineShape::Record, LineEnd::CrLf) == RecordLayout());
}

TEST(RecordLayout, SlotsOutsideTheLimitsAreRefused)
{
    EXPECT_FALSE(RecordLayout::fromSlots({}));
    EXPECT_FALSE(RecordLayout::fromSlots({Slot{"a", 0}}));
    EXPECT_FALSE(RecordLayout::fromSlots({Slot{"a", 32768}}));
    EXPECT_TRUE(RecordLayout::fromSlots({Slot{"a", 32767}}));
    // A default-constructed Slot must have a width within the limits for this to pass, so the pair
    // of lines tests the count alone.
    EXPECT_TRUE(RecordLayout::fromSlots(std::vector<Slot>(10000)));
    EXPECT_FALSE(RecordLayout::fromSlots(std::vector<Slot>(10001)));
}

TEST(RecordLayout, KnowsWhetherAnySlotHasAName)
{
    // One named slot among unnamed ones is enough for hasNames().
    RecordLayout layout = *RecordLayout::fromSlots({Slot{"", 3}, Slot{"city", 5}});
    EXPECT_TRUE(layout.hasNames());
    EXPECT_FALSE(RecordLayout().hasNames());
}

} // namespace
} // namespace tidemark
