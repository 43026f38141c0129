// The progress line's text: the figures that are known, cut to whole figures.

#include "progress/ProgressLine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace tidemark {
namespace {

// Checks the text against a table of progress states and column limits, covering an unknown size,
// no elapsed time, an outgrown size and narrow lines.
TEST(ProgressLine, TextShowsTheFiguresThatAreKnown)
{
    const struct {
        const char* name;
        // Initialised in the order bytes read, input size, records, elapsed milliseconds. Time
        // left follows from the average rate: 75,000,000 bytes remaining at 25,000,000 a second
        // give 0:03.
        ProgressLine line;
        // The limit is inclusive: the text up to the rate takes 53 characters, so 53 columns keep
        // it, while 45 leave only the first 42.
        std::size_t columns;
        std::string text;
    } cases[] = {
        {"a size: percentage and time left", {25'000'000, 100'000'000, 146'198, 1000}, 79,
            "25.0 MB of 100.0 MB (25%), 146,198 records, 25.0 MB/s, 0:03 left"},
        {"no size: bytes read alone", {1'500'000, std::nullopt, 1, 500}, 79,
            "1.5 MB read, 1 record, 3.0 MB/s"},
        {"hours left", {1'000'000, 10'000'000'000, 5'847, 1000}, 79,
            "1.0 MB of 10000.0 MB (0%), 5,847 records, 1.0 MB/s, 2:46:39 left"},
        {"a file that grew past its size", {2'000'000, 1'000'000, 0, 1000}, 79,
            "2.0 MB of 2.0 MB (100%), 0 records, 2.0 MB/s, 0:00 left"},
        {"no time yet: no rate", {0, 1'000'000, 0, 0}, 79,
            "0.0 MB of 1.0 MB (0%), 0 records, 0.0 MB/s"},
        {"a narrow line keeps whole figures", {25'000'000, 100'000'000, 146'198, 1000}, 45,
            "25.0 MB of 100.0 MB (25%), 146,198 records"},
        {"a figure that fits exactly", {25'000'000, 100'000'000, 146'198, 1000}, 53,
            "25.0 MB of 100.0 MB (25%), 146,198 records, 25.0 MB/s"},
        {"only the first figure is ever cut", {25'000'000, 100'000'000, 146'198, 1000}, 20,
            "25.0 MB of 100.0 MB "},
    };
    for (const auto& c : cases) {
        // Every row fails at the same assertion, so the trace tells which one it was.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line.text(c.columns), c.text);
    }
}

} // namespace
} // namespace tidemark
