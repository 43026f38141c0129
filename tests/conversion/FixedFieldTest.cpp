/*
 * Checks that a fixed-width slot cuts long values and pads short ones with blanks on the right,
 * and that joining strings stops at a length limit.
 */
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
    // The second store has to blank the whole rest of the slot; writing just its own byte would
    // leave "xONG".
    EXPECT_EQ(slot.bytes(), "x   ");
}

TEST(ConcatStrings, JoinsUnchangedUpTo32767Bytes)
{
    EXPECT_EQ(concatStrings("out", ".DAT"), "out.DAT");
    EXPECT_EQ(concatStrings(" a ", ""), " a ");
    // The suffix adds four bytes: 32763 + 4 = 32767 is the longest result accepted, and 32764 + 4
    // = 32768 raises the error.
    EXPECT_EQ(concatStrings(std::string(32763, 'x'), ".DAT").size(), 32767u);
    EXPECT_TRUE(raisesError(
        ErrIllegalFunctionCall, [&] { concatStrings(std::string(32764, 'x'), ".DAT"); }));
}

} // namespace
} // namespace tidemark
