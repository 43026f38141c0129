#include "conversion/RecordLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tidemark {
namespace {

TEST(RecordLayout, TheDefaultIsTheEightSlotsOf171Bytes)
{
    RecordLayout layout;
    EXPECT_EQ(std::vector<std::uint16_t>(layout.widths().begin(), layout.widths().end()),
        (std::vector<std::uint16_t>{25, 15, 8, 20, 15, 2, 20, 50}));
    EXPECT_EQ(layout.recordBytes(), 171u);
}

TEST(RecordLayout, AWidthsListIsParsedOrRefusedWhole)
{
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i)
        sixtyFour += i == 0 ? "1" : ",1";
    const struct {
        const char* name;
        std::string list;
        std::optional<std::vector<std::uint16_t>> widths;
    } cases[] = {
        {"two slots", "10,5", std::vector<std::uint16_t>{10, 5}},
        {"one slot", "7", std::vector<std::uint16_t>{7}},
        {"the limits", "1,32767", std::vector<std::uint16_t>{1, 32767}},
        {"leading zeros", "007,05", std::vector<std::uint16_t>{7, 5}},
        {"64 slots", sixtyFour, std::vector<std::uint16_t>(64, 1)},
        {"65 slots", sixtyFour + ",1", std::nullopt},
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
        ASSERT_EQ(layout.has_value(), c.widths.has_value());
        if (!layout)
            continue;
        EXPECT_EQ(std::vector<std::uint16_t>(layout->widths().begin(), layout->widths().end()),
            *c.widths);
        std::size_t bytes = 0;
        for (std::uint16_t width : *c.widths)
            bytes += width + 2u;
        EXPECT_EQ(layout->recordBytes(), bytes);
    }
}

} // namespace
} // namespace tidemark
