/*
 * Builds the bytes that tests expect from a conversion run and delimited input to feed it, and
 * checks the error reports at the end of an output. Slot widths come from FieldLayout and report
 * lines from the program's own ErrorReport, so the expectations follow changes there.
 */
#include "support/ExpectedOutput.h"

#include "conversion/FieldLayout.h"
#include "runtime/errors/ErrorReport.h"

#include <gtest/gtest.h>

namespace tidemark::test {

const std::string TitleOutput = "This program converts DELIMITED files to Basic random files.\r\n"
                                "                 (BASIC SEQUENTIAL)\r\n"
                                "The file must be in the same directory as this program\r\n"
                                "and this program must be started in the directory it is\r\n"
                                "located in. The resulting file will have a .dat extension.\r\n"
                                "***** CTRL-BREAK to exit *****\r\n";

std::string promptsOutput(const std::string& inputName, const std::string& baseName)
{
    return "Enter DELIMITED file name including extension ? " + inputName + "\r\n"
        + "Enter output file name (without extension) ? " + baseName + "\r\n";
}

std::string reportLine(std::uint16_t code, DriverCall call)
{
    return std::string(ErrorReport::report(code, stepLocation(call)).view());
}

std::string record(const std::array<std::string, 8>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string line = fields[i];
        // A value longer than its slot is cut here, a shorter one filled with blanks.
        line.resize(FieldLayout::Widths[i], ' ');
        out += line + "\r\n";
    }
    return out;
}

std::string records(std::size_t count)
{
    std::string text;
    for (std::size_t r = 0; r < count; ++r) {
        // The number keeps six digits for up to 900,000 records; each line is then 64 bytes with
        // its CR LF.
        std::string n = std::to_string(100000 + r);
        text += "N" + n + ",P" + n + ",c,Street " + n + ",City,ST,Job " + n + ",Note " + n + "\r\n";
    }
    return text;
}

std::string numberedRecords(std::size_t count)
{
    std::string text;
    for (std::size_t r = 0; r < count; ++r) {
        std::string n = std::to_string(100 + r);
        text += "Name " + n + ",P" + n + ",c" + n + ",Street " + n + ",City,ST,Job " + n + ",N" + n
            + "\r\n";
    }
    return text;
}

std::string namedRecords(int count)
{
    std::string text;
    for (int r = 0; r < count; ++r)
        text += "name " + std::to_string(r) + ",b,c,d,e,f,g,h\r\n";
    return text;
}

std::size_t countOf(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    // Stepping on by one byte finds overlaps: "aa" stands twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++count;
    return count;
}

void expectReports(const std::string& output, const std::string& reports)
{
    EXPECT_EQ(countOf(output, InModule), countOf(reports, InModule)) << output;
    // Leaves the function when the output is the shorter one, since the subtraction below would
    // wrap.
    ASSERT_GE(output.size(), reports.size());
    EXPECT_EQ(output.substr(output.size() - reports.size()), reports);
}

DriverCall printCallOfOffset(std::size_t offset)
{
    std::size_t inRecord = offset % FieldLayout::RecordBytes;
    std::size_t slot = 0;
    // The line end counts to its field: with a first slot 25 wide, start becomes 27, so offset 26
    // gives slot 0 and offset 27 slot 1. The loop stops before the last slot, which takes what
    // remains.
    for (std::size_t start = 0; slot + 1 < FieldLayout::SlotCount; ++slot) {
        start += FieldLayout::Widths[slot] + 2u;
        if (inRecord < start)
            break;
    }
    return SlotWrites[slot].print;
}

} // namespace tidemark::test
