/*
 * Checks how one value is cut out of a comma-separated text, along with the character that follows
 * it and that character's position. A table covers blanks, quotes and the end of the text; a
 * second test chains two calls, each starting from where the last one stopped.
 */
#include "text/ValueExtractor.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tidemark {
namespace {

TEST(ValueExtractor, TakesOneValueAndTheCharacterAfterIt)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t start;
        std::string_view value;
        char next; // 0 at the end of the text
        // Index of next in the text, or the text's size when next is 0. In "abc , def" the blank
        // at 3 is skipped and the comma stands at 4.
        std::size_t nextPosition;
    };
    // Tabs are skipped before a value, but only blanks are trimmed after it. Quotes count only at
    // the start of a value, where they protect blanks and commas.
    const Case cases[] = {
        {"empty text", "", 0, "", 0, 0},
        {"blanks only", "   ", 0, "", 0, 3},
        {"a plain value", "abc", 0, "abc", 0, 3},
        {"blanks, tabs and line feeds before it", " \t\nabc", 0, "abc", 0, 6},
        {"trailing blanks go, a tab stays", "abc \t ", 0, "abc \t", 0, 6},
        {"ends at a comma", "abc , def", 0, "abc", ',', 4},
        {"from a later start", "abc,def", 4, "def", 0, 7},
        {"an empty value before a comma", " ,x", 0, "", ',', 1},
        {"inner blanks stay", "a b  c", 0, "a b  c", 0, 6},
        {"quoted, kept exactly", "\" a, b \"", 0, " a, b ", 0, 8},
        {"quoted, then blanks and a comma", "\"q\"  ,", 0, "q", ',', 5},
        {"quoted, without its end", "\"open, to the end", 0, "open, to the end", 0, 17},
        {"a quote inside an unquoted value", "ab\"c\",d", 0, "ab\"c\"", ',', 5},
        {"a letter after the quote, upper-cased", "\"a\"x", 0, "a", 'X', 3},
        {"an upper-case letter stays", "\"a\"Y", 0, "a", 'Y', 3},
        {"a digit after the quote", "\"a\" 7", 0, "a", '7', 4},
        {"a byte above 7Fh is no letter", "\"a\"\xe9", 0, "a", '\xe9', 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ExtractedValue extracted = extractValue(row.text, row.start);
        EXPECT_EQ(extracted.value, row.value);
        // The cast makes E9h compare as 233 where char is signed.
        EXPECT_EQ(extracted.next, static_cast<std::uint8_t>(row.next));
        EXPECT_EQ(extracted.nextPosition, row.nextPosition);
    }
}

TEST(ValueExtractor, TheValueIsAViewIntoTheText)
{
    const std::string text = "  first, second";
    const ExtractedValue extracted = extractValue(text, 0);
    // Comparing pointers, not contents, shows that nothing was copied, so the text must outlive
    // the extracted values.
    EXPECT_EQ(extracted.value.data(), text.data() + 2);
    // The comma is at 7, and adding 1 steps over it. Starting on the comma itself would give an
    // empty value.
    const ExtractedValue after = extractValue(text, extracted.nextPosition + 1);
    EXPECT_EQ(after.value, "second");
    EXPECT_EQ(after.value.data(), text.data() + 9);
}

} // namespace
} // namespace tidemark
