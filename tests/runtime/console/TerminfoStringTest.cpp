/*
 * Checks that terminfo format strings expand to the right bytes for given parameters, and that
 * their padding marks can be removed.
 */
#include "runtime/console/TerminfoString.h"

#include <gtest/gtest.h>

#include <vector>

namespace tidemark {
namespace {

TEST(TerminfoString, ExpandsParameters)
{
    // setaf of xterm-256color: nested conditionals, arithmetic and constants.
    const char* setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    struct Case {
        const char* format;
        std::vector<int> parameters;
        const char* expected;
    };
    // %i adds 1 to both coordinates, so 8 and 9 become 9 and 10. For setaf, 12 is not below 8 but
    // is below 16, which gives a 9 followed by 12 - 8 = 4.
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", {8, 9}, "\x1b[9;10H"},
        {"\x1b[%i%p1%d;%p2%dH", {0, 0}, "\x1b[1;1H"},
        {"\x1b[%p1%d q", {3}, "\x1b[3 q"},
        {setaf, {2}, "\x1b[32m"},
        {setaf, {12}, "\x1b[94m"},
        {setaf, {200}, "\x1b[38;5;200m"},
        {"\x1b=%p1%' '%+%c%p2%' '%+%c", {1, 2}, "\x1b=!\""}, // character-addressed cup
        {"%p1%02d|%p1%x|%p1%:-3d|", {7}, "07|7|7  |"},
        {"%p1%Pa%ga%ga%*%d", {6}, "36"},
        {"100%%", {}, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(expandTerminfoString(c.format, c.parameters), c.expected);
    }
}

// Only a complete mark, from "$<" to ">", is removed; a lone dollar sign is text.
TEST(TerminfoString, DropsPadding)
{
    EXPECT_EQ(terminfoStringWithoutPadding("\x1b[%i%p1%d;%p2%dH$<5>"), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(terminfoStringWithoutPadding("$<2*/>\x1b[H$<50>\x1b[J"), "\x1b[H\x1b[J");
    EXPECT_EQ(terminfoStringWithoutPadding("cost $5"), "cost $5");
}

} // namespace
} // namespace tidemark
