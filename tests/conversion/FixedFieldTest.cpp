#include "conversion/FixedField.h"

#include "conversion/LineWriter.h"
#include "support/RaisesError.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark {
namespace {

TEST(FixedField, StoresLeftJustifiedCutOrPadded)
{
    const struct {
        std::uint16_t width;
        std::string value;
        std::string expected;
    } cases[] = {
        {2, "ABC", "AB"},
        {8, "ABC", "ABC     "},
        {15, "", std::string(15, ' ')},
        {8, "EXACTLY8", "EXACTLY8"},
        {8, "ab  ", "ab      "},
        {50, std::string(60, 'z'), std::string(50, 'z')},
        {3, std::string("\0\x1A\xFF", 3), std::string("\0\x1A\xFF", 3)},
    };
    for (const auto& c : cases) {
        FixedField slot(c.width);
        slot.store(c.value);
        EXPECT_EQ(slot.bytes(), c.expected) << "width " << c.width << " value " << c.value;
    }
}

TEST(FixedField, StartsAsZeroBytesAndForgetsThePreviousValue)
{
    FixedField slot(4);
    EXPECT_EQ(slot.bytes(), std::string(4, '\0'));
    slot.store("LONG");
    slot.store("x");
    EXPECT_EQ(slot.bytes(), "x   ");
}

// The blended store reads past the value and writes past the slot where its bounds allow it;
// within the slot it gives exactly the bytes of the store that moves runs, for every alignment,
// pad, width and length around the 16-byte steps.
TEST(FixedField, TheBlendedStoreGivesTheBytesOfThePlainOne)
{
    const std::size_t widths[] = {1, 2, 15, 16, 17, 31, 32, 33, 50};
    std::string source(200, '#');
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>('a' + i % 26);
    for (std::size_t width : widths) {
        for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
                 std::size_t{17}, width - 1, width, width + 1, std::size_t{60}}) {
            for (SlotAlign align : {SlotAlign::Left, SlotAlign::Right}) {
                for (char pad : {' ', '0'}) {
                    SCOPED_TRACE("width " + std::to_string(width) + ", length "
                        + std::to_string(length) + (align == SlotAlign::Left ? ", left" : ", right")
                        + ", pad '" + pad + "'");
                    std::string_view value(source.data() + 40, length);
                    std::vector<std::uint8_t> plain(width + 32, 0xEE);
                    std::vector<std::uint8_t> blended(width + 32, 0xEE);
                    bool cut = FixedField::storeInto(plain.data(), width, align, pad, value);
                    StoreBounds bounds{
                        source.data(), source.data() + source.size(), blended.data() + width + 32};
                    EXPECT_EQ(
                        FixedField::storeInto(blended.data(), width, align, pad, value, bounds),
                        cut);
                    EXPECT_EQ(std::string(blended.begin(),
                                  blended.begin() + static_cast<std::ptrdiff_t>(width)),
                        std::string(
                            plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(width)));
                    if (align == SlotAlign::Left && pad == ' ') {
                        // Over a record's blanks, as the record-wide fill leaves them.
                        std::vector<std::uint8_t> over(width + 32, 0xEE);
                        FixedField::fill(over.data(), width, ' ');
                        bounds.writeEnd = over.data() + over.size();
                        EXPECT_EQ(FixedField::overlay(over.data(), width, value, bounds), cut);
                        EXPECT_EQ(std::string(over.begin(),
                                      over.begin() + static_cast<std::ptrdiff_t>(width)),
                            std::string(
                                plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(width)));
                        std::vector<std::uint8_t> left(width + 32, 0xEE);
                        bounds.writeEnd = left.data() + left.size();
                        EXPECT_EQ(FixedField::storeInto(left.data(), width, value, bounds), cut);
                        EXPECT_EQ(std::string(left.begin(),
                                      left.begin() + static_cast<std::ptrdiff_t>(width)),
                            std::string(
                                plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(width)));
                    }
                }
            }
        }
    }
}

TEST(ConcatStrings, JoinsUnchangedUpTo32767Bytes)
{
    EXPECT_EQ(concatStrings("out", ".DAT"), "out.DAT");
    EXPECT_EQ(concatStrings(" a ", ""), " a ");
    EXPECT_EQ(concatStrings(std::string(32763, 'x'), ".DAT").size(), 32767u);
    EXPECT_TRUE(raisesError(
        ErrIllegalFunctionCall, [&] { concatStrings(std::string(32764, 'x'), ".DAT"); }));
}

} // namespace
} // namespace tidemark
