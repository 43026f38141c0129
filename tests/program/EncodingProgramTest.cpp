// --encoding through the real program: UTF-8 values into code pages and back, widths in the
// target's bytes, characters never cut in two, and the faults named with their line, record and
// field.

#include "support/CommandRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;
using test::runIn;
using test::TryHelp;

// One record of four values goes out and comes back, the second run reading the out.dat that the
// first one made. In UTF-8 these characters take two or three bytes each, so slots of width 1 can
// hold them whole just because the width applies after the conversion.
TEST(EncodingProgram, CodePagesTakeEachCharacterAsOneByteAndGiveItBack)
{
    const struct {
        const char* encoding;
        // Each value stands on a line of its own, so one CSV record becomes four lines of one byte
        // and CR LF.
        std::string fixed; // the four characters, each in a slot of one byte
    } cases[] = {
        {"CP437", "\x82\r\n\xe1\r\n\xc4\r\n\xb0\r\n"},
        {"CP850", "\x82\r\n\xe1\r\n\xc4\r\n\xb0\r\n"},
        {"cp437", "\x82\r\n\xe1\r\n\xc4\r\n\xb0\r\n"},
    };
    const std::string csv = "\u00e9,\u00df,\u2500,\u2591\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The values hold no quotes, blanks or line breaks, so both ways of reading the CSV must
        // give the same bytes.
        for (bool rfc : {true, false}) {
            test::TempDirectory dir;
            dir.write("in.csv", csv);
            std::vector<std::string> forward = {"-w", "1,1,1,1", "-e", c.encoding};
            if (rfc)
                forward.push_back("--csv");
            forward.insert(forward.end(), {"in.csv", "out.dat"});
            CommandResult run = runIn(dir, forward);
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(dir.read("out.dat"), c.fixed);
            // The way back takes the long spelling of the option, the way out the short one, so
            // both are tried with each name, the lower-case one included.
            run = runIn(dir,
                {"-r", "-w", "1,1,1,1", std::string("--encoding=") + c.encoding, "out.dat",
                    "back.csv"});
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(dir.read("back.csv"), csv);
        }
    }
}

// Each case turns one record into slots and compares the exact bytes. With UTF-8 and widths 5 and
// 3, two euro signs need six bytes: one is kept and two blanks fill its slot, while the three-byte
// line character fills the second slot and the x is dropped.
TEST(EncodingProgram, WidthsCountTheTargetsBytesAndNoCharacterIsCutInTwo)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string csv;
        // In the last case both slots share a line: three bytes and two blanks make up the 5, then
        // two blanks and one byte the 3, hence four blanks in the middle.
        std::string fixed;
    } cases[] = {
        // Six characters, seven bytes of UTF-8: six bytes of CP437, which fill the slot.
        {"CP437 bytes", {"-e", "CP437", "-w", "6"}, "Zo\u00eb Mu\r\n", "Zo\x89 Mu\r\n"},
        // Without the option the bytes stand, and the cut may split the character.
        {"bytes as they stand", {"-w", "3"}, "Zo\u00eb\r\n", "Zo\xc3\r\n"},
        {"UTF-8 pads before a character that does not fit", {"--encoding=UTF-8", "-w", "3"},
            "Zo\u00eb\r\n", "Zo \r\n"},
        {"UTF-8 keeps a character that fits", {"--encoding=UTF-8", "-w", "4"}, "Zo\u00eb\r\n",
            "Zo\u00eb\r\n"},
        {"UTF-8 three-byte characters", {"--encoding=UTF-8", "-w", "5,3"},
            "\u20ac\u20ac,\u2500x\r\n", "\u20ac  \r\n\u2500\r\n"},
        {"a right slot in CP850", {"-e", "CP850", "--lines=record", "-l", "layout.csv"},
            "\u00e9t\u00e9,\u00df\r\n", "\x82t\x82    \xe1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.csv);
        // Written for every case, though just the one with -l reads it. The empty align of column
        // a gives a value at the left of its slot.
        dir.write("layout.csv", "column,length,align\r\na,5,\r\nb,3,right\r\n");
        std::vector<std::string> arguments = {"--csv", "-q"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"in.csv", "out.dat"});
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(dir.read("out.dat"), c.fixed);
    }
}

// A fault ends the run with status 5, but the records before it stay in the output. A character
// without a form in the target counts even where the slot would have cut it off: with width 2, the
// fourth character of the second record still stops the run.
TEST(EncodingProgram, ACharacterTheTargetLacksOrBytesThatAreNotUtf8AreError5)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        std::string fixed; // the records before the fault
        std::string error;
    } cases[] = {
        {"the euro sign into CP437", {"--csv", "-e", "CP437", "-w", "5,5"},
            "a,b\r\nprice,\"\r\n10 \u20ac\"\r\n", "a    \r\nb    \r\n",
            "tidemark: in.csv:2: record 2, field 2: Illegal function call (U+20AC has no form in "
            "CP437)\n"},
        {"past the end of the slot", {"--csv", "-e", "ISO-8859-1", "-w", "2"},
            "ab\r\nabc\u2500\r\n", "ab\r\n",
            "tidemark: in.csv:2: record 2, field 1: Illegal function call (U+2500 has no form in "
            "ISO-8859-1)\n"},
        {"the BASIC rules too", {"-e", "CP437", "-w", "4,4"}, "\"x\",\u20ac\r\n", "",
            "tidemark: in.csv:1: record 1, field 2: Illegal function call (U+20AC has no form in "
            "CP437)\n"},
        {"bytes that are not UTF-8", {"--csv", "-e", "CP850", "-w", "4"}, "ok\r\nbad\xff\r\n",
            "ok  \r\n",
            "tidemark: in.csv:2: record 2, field 1: Illegal function call (byte FFh is not "
            "UTF-8)\n"},
        {"a character cut off by the end of the data", {"--csv", "-e", "UTF-8", "-w", "4"},
            "ok\r\nx\xc3", "ok  \r\n",
            "tidemark: in.csv:2: record 2, field 1: Illegal function call (byte C3h is not "
            "UTF-8)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"in.csv", "out.dat"});
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.errors, c.error);
        // Nothing of the faulty record may appear, not even its good fields: "price" converts
        // without trouble, yet the output ends after record 1.
        EXPECT_EQ(dir.read("out.dat"), c.fixed);
    }
}

// With two widths, two lines of old.dat make one record, so the bad byte on the fourth line is in
// record 2, field 2. The message gives no line number here, and the valid "ef" before it is not
// written.
TEST(EncodingProgram, TheReverseConversionRefusesBytesThatAreNotValidInTheSet)
{
    test::TempDirectory dir;
    dir.write("old.dat", "ab\r\ncd\r\nef\r\ng\xff\r\n");
    CommandResult run = runIn(dir, {"-r", "-w", "2,2", "-e", "UTF-8", "old.dat", "out.csv"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.errors,
        "tidemark: old.dat: record 2, field 2: Illegal function call (byte FFh is not valid in "
        "UTF-8)\n");
    EXPECT_EQ(dir.read("out.csv"), "ab,cd\r\n");
}

// These faults lie in the arguments, so the status is 2 rather than the 5 of a fault in the data.
// UTF-16 is a known name, but a blank takes more than one byte in it and so cannot pad a slot byte
// by byte.
TEST(EncodingProgram, AnUnknownEncodingOrAPadWithoutOneByteIsAUsageError)
{
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"-e", "NO-SUCH-SET", "in.csv", "out.dat"}, "tidemark: unknown encoding 'NO-SUCH-SET'\n"},
        {{"-r", "--encoding=CP437//TRANSLIT", "in.csv", "out.dat"},
            "tidemark: unknown encoding 'CP437//TRANSLIT'\n"},
        {{"-e", "UTF-16", "-w", "4", "in.csv", "out.dat"},
            "tidemark: the pad ' ' of field 1 is not one byte in 'UTF-16'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        test::TempDirectory dir;
        dir.write("in.csv", "a\r\n");
        CommandResult run = runIn(dir, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, c.error + TryHelp);
        // The input exists and is readable, so the refusal comes from the options alone, and it
        // must come before the output file is created.
        EXPECT_FALSE(dir.exists("out.dat"));
    }
}

} // namespace
} // namespace tidemark
