#include "support/ConsoleFuzzChecks.h"
#include "support/FuzzChecks.h"
#include "support/LayoutFuzzCheck.h"
#include "support/RoundTripFuzzCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tidemark {
namespace {

// Every committed seed of a fuzz target, and every crash that was turned into one, goes through
// the target's checks in the normal build, so the sanitizer build replays them too.
struct Target {
    const char* name;
    std::string (*check)(std::span<const std::uint8_t>);
};

constexpr Target Targets[] = {
    {"reader", test::checkFieldReader},
    {"conversion", test::checkConversion},
    {"path", test::checkPathBuilder},
    {"record", test::checkRecordPaths},
    {"layout", test::checkLayoutPaths},
    {"decoder", test::checkKeyDecoder},
    {"editor", test::checkLineEditor},
    {"painter", test::checkPainter},
    {"screen", test::checkScreen},
    {"roundtrip", test::checkRoundTrip},
};

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzReplay, EverySeedKeepsTheInvariants)
{
    for (const Target& target : Targets) {
        std::filesystem::path directory
            = std::filesystem::path(TIDEMARK_SOURCE_DIR) / "fuzz" / "seeds" / target.name;
        ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory;
        std::size_t seeds = 0;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            if (!entry.is_regular_file())
                continue;
            ++seeds;
            std::vector<std::uint8_t> bytes = readFile(entry.path());
            EXPECT_EQ(target.check(bytes), "") << target.name << " seed " << entry.path();
        }
        EXPECT_NE(seeds, 0U) << "no seeds in " << directory;
    }
}

// Inputs that the seeds do not hold but that hit the limits: a field of 32,766 bytes with its
// quote, one byte more, and a long field that a 1Ah cuts short.
TEST(FuzzReplay, LimitsKeepTheInvariants)
{
    auto field = [](std::size_t length, std::string after) {
        std::string text = "\x07\"" + std::string(length - 1, 'x') + after;
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const std::vector<std::vector<std::uint8_t>> inputs = {
        field(32766, "\",b,c,d,e,f,g,h\r\n"),
        field(32767, "\",b,c,d,e,f,g,h\r\n"),
        field(40000, "\x1A,b,c,d,e,f,g,h\r\n"),
    };
    for (const auto& input : inputs) {
        EXPECT_EQ(test::checkFieldReader(input), "") << input.size() << " bytes";
        EXPECT_EQ(test::checkConversion(input), "") << input.size() << " bytes";
        EXPECT_EQ(test::checkRecordPaths(input), "") << input.size() << " bytes";
    }
}

} // namespace
} // namespace tidemark
