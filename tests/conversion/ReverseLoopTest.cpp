#include "conversion/ReverseLoop.h"

#include "runtime/files/ChannelTable.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

// The CSV that the reverse conversion makes of the fixed-width file `fixed`.
std::string reverseOf(const RecordLayout& layout, const std::string& fixed)
{
    test::TestRuntime test;
    test.directory.write("IN.DAT", fixed);
    test.runtime.channels().openChannel("IN.DAT", ChannelMode::Input, -1, 1);
    test.runtime.channels().openChannel("OUT.CSV", ChannelMode::Output, -1, 2);
    ReverseLoop loop(test.runtime, layout, nullptr, false, 1, 2);
    loop.run();
    test.runtime.channels().closeAll();
    return test.directory.read("OUT.CSV");
}

// A slot's pads come off at every width and value length, left- and right-aligned, with blanks
// and with another pad, pads inside the value kept: the scans that find a value's first and
// last byte look at every place of the slot, whatever the blocks and words they take it in.
TEST(ReverseLoop, TakesOffExactlyThePadsOfEverySlotWidthAndValueLength)
{
    for (SlotAlign align : {SlotAlign::Left, SlotAlign::Right}) {
        for (char pad : {' ', '0'}) {
            for (int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 63, 64, 65, 80}) {
                SCOPED_TRACE(std::string(align == SlotAlign::Left ? "left" : "right") + ", pad '"
                    + pad + "', width " + std::to_string(width));
                Slot slot;
                slot.width = static_cast<std::uint16_t>(width);
                slot.align = align;
                slot.pad = pad;
                std::optional<RecordLayout> layout = RecordLayout::fromSlots({slot});
                ASSERT_TRUE(layout);
                std::string fixed;
                std::string expected;
                for (std::size_t length = 0; length <= slot.width; ++length) {
                    // Letters at both ends, pads and letters between them.
                    std::string value;
                    for (std::size_t i = 0; i < length; ++i)
                        value += i % 3 == 1 ? pad : static_cast<char>('a' + i % 26);
                    if (length > 0) {
                        value.front() = 'q';
                        value.back() = 'z';
                    }
                    const std::string pads(slot.width - length, pad);
                    fixed += (align == SlotAlign::Left ? value + pads : pads + value) + "\r\n";
                    expected += (length == 0 ? std::string("\"\"") : value) + "\r\n";
                }
                EXPECT_EQ(reverseOf(*layout, fixed), expected);
            }
        }
    }
}

// The CSV field of a value, as RFC 4180 writes it: quoted where it holds a comma, a quote, a CR or
// an LF, or begins or ends with a blank or a tab, its quotes doubled.
std::string csvField(const std::string& value)
{
    bool quoted = value.find_first_of(",\"\r\n") != std::string::npos
        || (!value.empty()
            && (value.front() == ' ' || value.front() == '\t' || value.back() == ' '
                || value.back() == '\t'));
    if (!quoted)
        return value;
    std::string field = "\"";
    for (char byte : value) {
        field += byte;
        if (byte == '"')
            field += '"';
    }
    return field + '"';
}

// In a record of eight slots whose bytes cross the 64-byte words the record is looked at in, a
// byte that quotes a value quotes it at every place of every slot, and only where it is part of
// the value, not of the pads; the other slots keep their values.
TEST(ReverseLoop, QuotesAValueForWhatItHoldsAtEveryPlaceOfEverySlot)
{
    const std::vector<long> widths = {25, 15, 8, 20, 15, 2, 20, 50};
    for (SlotAlign align : {SlotAlign::Left, SlotAlign::Right}) {
        std::vector<Slot> slots;
        for (long width : widths) {
            Slot slot;
            slot.width = static_cast<std::uint16_t>(width);
            slot.align = align;
            slot.pad = align == SlotAlign::Left ? ' ' : '0';
            slots.push_back(slot);
        }
        std::optional<RecordLayout> layout = RecordLayout::fromSlots(slots);
        ASSERT_TRUE(layout);
        for (char special : {',', '"', '\r', '\n', '\t', ' ', 'x'}) {
            SCOPED_TRACE(std::string(align == SlotAlign::Left ? "left" : "right") + ", byte "
                + std::to_string(static_cast<int>(special)));
            std::string fixed;
            std::string expected;
            for (std::size_t target = 0; target < widths.size(); ++target) {
                const std::size_t width = static_cast<std::size_t>(widths[target]);
                for (std::size_t place = 0; place < width; ++place) {
                    for (std::size_t slot = 0; slot < widths.size(); ++slot) {
                        const std::size_t slotWidth = static_cast<std::size_t>(widths[slot]);
                        // Every slot holds a value of half its width; the target slot's is as
                        // long as the place needs, the byte at the place.
                        std::string value(std::max<std::size_t>(1, slotWidth / 2), 'v');
                        if (slot == target) {
                            value.assign(align == SlotAlign::Left ? place + 1 : width - place, 'w');
                            value[align == SlotAlign::Left ? place : 0] = special;
                        }
                        const std::string pads(slotWidth - value.size(), slots[slot].pad);
                        fixed += align == SlotAlign::Left ? value + pads : pads + value;
                        fixed += "\r\n";
                        // A blank where a pad is blank is a pad, not the value's.
                        std::string kept = value;
                        if (align == SlotAlign::Left) {
                            while (!kept.empty() && kept.back() == ' ')
                                kept.pop_back();
                        }
                        expected += (slot > 0 ? "," : "") + csvField(kept);
                    }
                    expected += "\r\n";
                }
            }
            EXPECT_EQ(reverseOf(*layout, fixed), expected);
        }
    }
}

} // namespace
} // namespace tidemark
