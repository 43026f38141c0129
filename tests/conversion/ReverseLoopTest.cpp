#include "conversion/ReverseLoop.h"

#include "runtime/files/ChannelTable.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

// A slot's pads come off at every width and value length, left- and right-aligned, with blanks
// and with another pad, pads inside the value kept: the scans that find a value's first and
// last byte look at every place of the slot, whatever the blocks and words they take it in.
TEST(ReverseLoop, TakesOffExactlyThePadsOfEverySlotWidthAndValueLength)
{
    for (SlotAlign align : {SlotAlign::Left, SlotAlign::Right}) {
        for (char pad : {' ', '0'}) {
            for (int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40}) {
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
                test::TestRuntime test;
                test.directory.write("IN.DAT", fixed);
                test.runtime.channels().openChannel("IN.DAT", ChannelMode::Input, -1, 1);
                test.runtime.channels().openChannel("OUT.CSV", ChannelMode::Output, -1, 2);
                ReverseLoop loop(test.runtime, *layout, nullptr, false, 1, 2);
                loop.run();
                test.runtime.channels().closeAll();
                EXPECT_EQ(test.directory.read("OUT.CSV"), expected);
            }
        }
    }
}

} // namespace
} // namespace tidemark
