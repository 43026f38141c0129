// The round trip through a real peer: a layout inferred by this program, the fixed-width records
// written with it, and csvkit's in2csv reading them back with the same schema file.

#include "support/CommandRun.h"
#include "support/TempDirectory.h"
#include "text/CsvRows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;
using test::runIn;

// Tests an inferred layout by using it twice, once to write fixed-width records and once to have
// in2csv turn them back into CSV. The original data and the text that comes back are both parsed
// by readCsvRows and compared as rows of values, so a different choice of quotes or line ends does
// not count. The steps of a case share one temporary directory and must run in order, as each
// reads files that an earlier one wrote.
std::vector<std::vector<std::string>> rowsOf(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    for (CsvRow& row : readCsvRows(text))
        rows.push_back(std::move(row.fields));
    return rows;
}

TEST(CsvkitInterop, AnInferredLayoutServesThisProgramAndIn2csvAlike)
{
    const struct {
        const char* name;
        std::string data;
        // False in the cases that leave it out; when true, both the inferring and the converting
        // run get --csv.
        bool csv = false;
    } cases[] = {
        {"names, numbers, a quoted comma, an empty value",
            "name,city,amount,note\r\nAnn,Oslo,12,first\r\n\"Bob, Jr\",Bergen,7,said hi\r\n"
            "Cynthia Longname,Rome,345,\r\n"},
        {"LF line ends, one column, UTF-8 counted in bytes",
            "word\n\xC3\xA9t\xC3\xA9\nlong word here\nx\n"},
        {"a column whose values are all empty", "a,b\n1,\n22,\n"},
        {"a spreadsheet's CSV: doubled quotes, a comma in a name",
            "\"id, new\",quote\r\n1,\"She said \"\"hi\"\"\"\r\n22,plain\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("data.csv", c.data);
        std::vector<std::string> dialect;
        if (c.csv)
            dialect.push_back("--csv");
        std::vector<std::string> inferring = {"--infer", "--header", "data.csv", "layout.csv"};
        inferring.insert(inferring.end(), dialect.begin(), dialect.end());
        CommandResult infer = runIn(dir, inferring);
        ASSERT_EQ(infer.status, 0) << infer.errors;
        EXPECT_EQ(infer.errors, "");
        std::vector<std::string> converting
            = {"--layout=layout.csv", "--header", "--lines=record", "data.csv", "data.txt"};
        converting.insert(converting.end(), dialect.begin(), dialect.end());
        CommandResult convert = runIn(dir, converting);
        ASSERT_EQ(convert.status, 0) << convert.errors;
        EXPECT_EQ(convert.errors, "") << "the inferred layout fits every value";

        // csvkit, as installed by the setup: a missing in2csv fails the test.
        const std::string command = "cd '" + dir.path()
            + "' && in2csv -f fixed -s layout.csv data.txt >back.csv 2>in2csv.err";
        // The shell's status is nonzero if either the cd or in2csv fails. The error stream of
        // in2csv was redirected to a file, which is read back here for the failure message.
        ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("in2csv.err");
        // The header row is compared too. With --header the names are not stored in data.txt, so
        // those in back.csv must have come through layout.csv.
        EXPECT_EQ(rowsOf(dir.read("back.csv")), rowsOf(c.data)) << dir.read("back.csv");
    }
}

} // namespace
} // namespace tidemark
