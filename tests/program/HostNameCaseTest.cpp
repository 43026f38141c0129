// Which host file a typed name opens when the host holds names that differ only in case: the
// name spelt as typed, then the one spelt as the DOS name (upper case), then the first in byte
// order. Tried through the real program with piped answers.

#include "support/ProgramRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

// A record that names the file it stands in, so the output tells which file was read.
std::string recordOf(const std::string& name)
{
    return name + ",b,c,d,e,f,g,h\r\n";
}

TEST(HostNameCaseProgram, TheTypedSpellingThenTheDosNameThenTheByteOrderOpens)
{
    const struct {
        std::vector<std::string> files;
        std::string answer;
        std::string opened;
    } cases[] = {
        {{"small.csv", "SMALL.CSV"}, "small.csv", "small.csv"},
        {{"small.csv", "SMALL.CSV"}, "SMALL.CSV", "SMALL.CSV"},
        {{"small.csv", "SMALL.CSV"}, "Small.csv", "SMALL.CSV"},
        {{"small.csv", "Small.csv"}, "small.csv", "small.csv"},
        {{"small.csv", "Small.csv"}, "Small.csv", "Small.csv"},
        {{"small.csv", "Small.csv"}, "SMALL.CSV", "Small.csv"},
        {{"small.csv", "Small.csv"}, "sMALL.csv", "Small.csv"},
        {{"SMALL.CSV", "Small.csv"}, "small.csv", "SMALL.CSV"},
        {{"SMALL.CSV", "Small.csv"}, "Small.csv", "Small.csv"},
        {{"small.csv", "SMALL.CSV", "Small.csv"}, "small.csv", "small.csv"},
        {{"small.csv", "SMALL.CSV", "Small.csv"}, "SMALL.CSV", "SMALL.CSV"},
        {{"small.csv", "SMALL.CSV", "Small.csv"}, "Small.csv", "Small.csv"},
        {{"small.csv", "SMALL.CSV", "Small.csv"}, "sMALL.CSV", "SMALL.CSV"},
        {{"small.csv"}, "SMALL.CSV", "small.csv"},
        {{"Small.csv"}, "small.csv", "Small.csv"},
        // In a directory on the way too.
        {{"data/small.csv", "DATA/small.csv"}, "data\\small.csv", "data/small.csv"},
        {{"data/small.csv", "DATA/small.csv"}, "Data\\small.csv", "DATA/small.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer + " with " + std::to_string(c.files.size()) + " files, "
            + c.files.front() + " first");
        test::TempDirectory dir;
        for (const std::string& file : c.files) {
            if (const auto slash = file.find('/'); slash != std::string::npos)
                dir.makeDirectory(file.substr(0, slash));
            dir.write(file, recordOf(file));
        }
        const test::ProgramRun run = test::runProgram(dir.path(), c.answer + "\rOUT\r");
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        const std::string output = dir.read("OUT.DAT");
        ASSERT_EQ(output.size(), 171u);
        EXPECT_EQ(output.substr(0, c.opened.size()), c.opened);
        EXPECT_EQ(output[c.opened.size()], ' ');
    }
}

// An output that exists under another case is that file, replaced; a new one is made in upper case.
TEST(HostNameCaseProgram, AnOutputInAnotherCaseIsReplacedAndANewOneIsUpperCase)
{
    test::TempDirectory dir;
    dir.write("in.csv", recordOf("x"));
    dir.write("Old.dat", "old content");
    ASSERT_EQ(test::runProgram(dir.path(), "in.csv\rold\r").exitStatus, 0);
    EXPECT_EQ(dir.read("Old.dat").size(), 171u);
    EXPECT_FALSE(dir.exists("OLD.DAT"));
    ASSERT_EQ(test::runProgram(dir.path(), "in.csv\rnew\r").exitStatus, 0);
    EXPECT_EQ(dir.read("NEW.DAT").size(), 171u);
    EXPECT_FALSE(dir.exists("new.DAT"));
}

} // namespace
} // namespace tidemark
