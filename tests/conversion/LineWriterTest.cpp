#include "conversion/LineWriter.h"

#include "support/RaisesError.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

namespace tidemark {
namespace {

class LineWriterFixture : public ::testing::Test {
protected:
    test::TestRuntime m_test{"", true, true};
    test::TempDirectory& m_directory = m_test.directory;
    Runtime& m_runtime = m_test.runtime;
    LineWriter m_writer{m_runtime};
};

TEST_F(LineWriterFixture, ChecksTheChannelOfEveryPrint)
{
    m_directory.write("IN.CSV", "");
    m_runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
    m_runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
    EXPECT_TRUE(raisesError(ErrBadFileMode, [&] { m_writer.beginWrite(1); }));
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { m_writer.beginWrite(3); }));
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { m_writer.beginWrite(0); }));
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { m_writer.beginWrite(256); }));
}

TEST_F(LineWriterFixture, AFileLineIsTheTextAndCrLfWithNoExtraLineEnd)
{
    m_runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
    // Longer than any line width: a disk file has none.
    std::string longText(300, 'q');
    m_writer.beginWrite(2);
    m_writer.printLine(longText);
    m_writer.beginWrite(2);
    m_writer.printLine("");
    // The selection lasts one statement: this line goes to the screen.
    m_writer.printLine("screen");
    m_runtime.channels().closeAll();
    ASSERT_TRUE(m_directory.exists("OUT.DAT"));
    std::string bytes = m_directory.read("OUT.DAT");
    EXPECT_EQ(bytes, longText + "\r\n\r\n");
    EXPECT_EQ(m_runtime.screen().frame().cell(1, 1), 's');
}

TEST_F(LineWriterFixture, ATextThatDoesNotFitTheRowStartsANewRow)
{
    Screen& screen = m_runtime.screen();
    screen.clearScreen();
    screen.locate({.row = 3, .column = 70});
    m_writer.printLine("twelve chars");
    // Did not fit into columns 70-80: a line end first, then the text on row 4.
    EXPECT_EQ(screen.frame().cell(3, 70), ' ');
    EXPECT_EQ(screen.frame().cell(4, 1), 't');
    EXPECT_EQ(screen.cursorRow(), 5);
    // In column 1 a text longer than the row is printed anyway and wraps.
    m_writer.printLine(std::string(85, 'w'));
    EXPECT_EQ(screen.frame().cell(5, 80), 'w');
    EXPECT_EQ(screen.frame().cell(6, 5), 'w');
    EXPECT_EQ(screen.frame().cell(6, 6), ' ');
}

} // namespace
} // namespace tidemark
