// Opening by name in process: the device names and the DOS devices without a colon, the checks of
// the number, the byte operations of a channel on a disk file, and what a failed open leaves.

#include "runtime/files/ChannelTable.h"

#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/files/SerialChannel.h"
#include "support/RaisesError.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemark {
namespace {

// Both names stand for the second argument of openChannel, so the rows of the tables below stay
// short enough to read as columns.
constexpr auto In = ChannelMode::Input;
constexpr auto Out = ChannelMode::Output;

// Asks about a path of the host itself, not of the test directory. stat follows links and the
// result is only success or failure, so a dangling link or a directory that may not be searched
// counts as absent too.
bool hostPathExists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

// Every name that is not an ordinary disk file: what the open gives, and what kind of channel.
TEST(ChannelTable, DeviceNamesOpenTheirKindOrRaise)
{
    struct Case {
        const char* name;
        ChannelMode mode;
        std::uint16_t error; // 0: opens
        // Looked at only in rows that open. A row that leaves it out expects a file channel, which
        // also selects the flag test over the path test at the end of the loop.
        DeviceCode code = DeviceCode::File;
    };
    // One name can stand here for both directions because the direction takes part in the answer:
    // "LPT1:" gives ErrBadFileMode for input but ErrDeviceUnavailable for output. The text after
    // the colon counts as well: "lpt3:bin  " gets as far as the missing device, while
    // "LPT2:BINARY" is refused as a bad name.
    const Case cases[] = {
        // The run-time's devices, a colon as the fifth character, any case.
        {"KYBD:", In, 0, DeviceCode::Keyboard},
        {"kybd:.DAT", Out, ErrBadFileMode},
        {"SCRN:", In, ErrBadFileMode},
        {"SCRN:.DAT", Out, 0, DeviceCode::Screen},
        {"Scrn:", Out, 0, DeviceCode::Screen},
        {"CONS:", In, ErrBadFileMode},
        {"CONS:.DAT", Out, 0, DeviceCode::Console},
        {"LPT1:", In, ErrBadFileMode},
        {"LPT1:.DAT", Out, ErrBadFileName},
        {"LPT2:x", Out, ErrBadFileName},
        {"LPT1:", Out, ErrDeviceUnavailable},
        {"lpt3:bin  ", Out, ErrDeviceUnavailable},
        {"LPT2:BINARY", Out, ErrBadFileName},
        {"COM1:.DAT", Out, ErrBadFileName},
        {"COM2:.DAT", In, ErrBadFileName},
        {"COM1:9600,X", In, ErrBadFileName},
        {"PIPE:", In, ErrDeviceUnavailable},
        {"PIPE:.DAT", Out, ErrDeviceUnavailable},
        // Four characters and a colon is no device name, and a colon after a drive letter only.
        {"NUL:", In, ErrBadFileName},
        {"CON:", In, ErrBadFileName},
        {"KYBD", In, ErrFileNotFound},
        // The DOS devices without a colon that have nothing behind them here.
        {"AUX", In, ErrDeviceUnavailable},
        {"PRN.TXT", Out, ErrDeviceUnavailable},
        {"COM1", In, ErrDeviceUnavailable},
        {"com4.dat", Out, ErrDeviceUnavailable},
        {"LPT3", Out, ErrDeviceUnavailable},
        {"CLOCK$", In, ErrDeviceUnavailable},
        // The ones that have: character devices opened by a file name.
        {"NUL", In, 0},
        {"nul.dat", Out, 0},
        {"CON", In, 0},
        {"con.txt", Out, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runtime for each row keeps channel 1 free. With a shared table, a channel left
        // over from one row would turn the next row's expected error into ErrFileAlreadyOpen.
        test::TestRuntime t;
        ChannelTable& table = t.runtime.channels();
        if (c.error != 0) {
            // The number 1 is valid and free, so the error can come only from the name, the
            // direction or the device. The lookup after it checks that the failed open left no
            // channel behind under that number.
            EXPECT_TRUE(raisesError(c.error, [&] { table.openChannel(c.name, c.mode, -1, 1); }));
            EXPECT_EQ(table.findChannel(1), nullptr);
            continue;
        }
        table.openChannel(c.name, c.mode, -1, 1);
        Channel* channel = table.findChannel(1);
        // The lines below go through the pointer, so a missing channel has to end the test here
        // and not merely be recorded.
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->deviceCode(), c.code);
        EXPECT_EQ(channel->mode(), c.mode);
        // The DOS devices are file channels, so their code alone would not tell them from a disk
        // file; one of the two marks must show it. The run-time's own devices keep the name
        // exactly as typed as their path, so "Scrn:" stays "Scrn:".
        if (c.code == DeviceCode::File)
            EXPECT_TRUE(channel->isDevice() || channel->hasFlag(ChannelFlags::BlockWrittenDevice));
        else
            EXPECT_EQ(channel->path(), c.name);
        // After this the pointer from the lookup must not be used again, so the table is asked
        // anew whether the number is free.
        table.closeAll();
        EXPECT_EQ(table.findChannel(1), nullptr);
    }
}

// The order shows in the errors: ".DAT" is no valid option text and gives ErrBadFileName, although
// the port may be missing too. Only options that can be read lead on to ErrDeviceUnavailable.
TEST(ChannelTable, SerialPortsCheckTheirOptionsFirstThenThePort)
{
    test::TestRuntime t;
    ChannelTable& table = t.runtime.channels();
    EXPECT_TRUE(raisesError(ErrBadFileName, [&] { table.openChannel("COM2:.DAT", Out, -1, 1); }));
    // Where the host has this port, the open below could succeed, so its result would depend on
    // the machine. The check of the options stands above the skip and therefore runs on any host.
    if (hostPathExists("/dev/ttyS1"))
        GTEST_SKIP() << "a second serial port is present";
    EXPECT_TRUE(raisesError(
        ErrDeviceUnavailable, [&] { table.openChannel("COM2:9600,N,8,1", In, -1, 1); }));
    EXPECT_EQ(table.findChannel(1), nullptr);
}

TEST(ChannelTable, SerialOptionTexts)
{
    // The initial values are the settings expected for an empty text: 9600, N, 8, 1 and not
    // binary. A row spells out only the fields up to the last one that differs.
    struct Case {
        const char* text;
        bool understood;
        unsigned speed = 9600;
        char parity = 'N';
        unsigned dataBits = 8;
        unsigned stopBits = 1;
        bool binary = false;
    };
    // An empty field keeps its default, so ",,7" changes the data bits alone, and "bin" is
    // accepted with no field before it. Spaces around a field and the case of letters do not
    // matter. A comma after BIN is refused, as is a value outside the known ones, such as 9601 for
    // the speed.
    const Case cases[] = {
        {"", true},
        {"   ", true},
        {"1200", true, 1200},
        {"300,e,7,1", true, 300, 'E', 7, 1},
        {" 115200 , O , 5 , 2 ", true, 115200, 'O', 5, 2},
        {",,7", true, 9600, 'N', 7},
        {"9600,N,8,1,BIN", true, 9600, 'N', 8, 1, true},
        {"bin", true, 9600, 'N', 8, 1, true},
        {".DAT", false},
        {"9601", false},
        {"9600,X", false},
        {"9600,N,9", false},
        {"9600,N,8,3", false},
        {"9600,N,8,1,ASC", false},
        {"9600,N,8,1,BIN,", false},
        {"9600,NN", false},
        {"-300", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<SerialOptions> options = SerialOptions::parse(c.text);
        // Stops at a mismatch, because the comparisons below read the parsed value. For a refused
        // text both sides are false and the row ends with the continue.
        ASSERT_EQ(options.has_value(), c.understood);
        if (!options)
            continue;
        EXPECT_EQ(options->speed, c.speed);
        EXPECT_EQ(options->parity, c.parity);
        EXPECT_EQ(options->dataBits, c.dataBits);
        EXPECT_EQ(options->stopBits, c.stopBits);
        EXPECT_EQ(options->binary, c.binary);
    }
}

TEST(ChannelTable, KeyboardHasNoEndTestButReadsStandardInput)
{
    // The text given to the runtime is what its standard input holds, so the keyboard channel
    // finds two bytes and then the end.
    test::TestRuntime t("ab");
    ChannelTable& table = t.runtime.channels();
    table.openChannel("KYBD:", In, -1, 1);
    Channel& keyboard = *table.findChannel(1);
    EXPECT_EQ(keyboard.targetWidth(), 0u);
    // The refused end test takes nothing from the input: the read after it still gives 'a'.
    EXPECT_TRUE(raisesError(ErrIllegalFunctionCall, [&] { keyboard.deviceAtEnd(); }));
    EXPECT_EQ(keyboard.readByte(), 'a');
    // One byte goes back and is read again, so the order seen is a, a, b and then EndOfData, which
    // is a returned value and not an error.
    keyboard.unreadByte();
    EXPECT_EQ(keyboard.readByte(), 'a');
    EXPECT_EQ(keyboard.readByte(), 'b');
    EXPECT_EQ(keyboard.readByte(), Channel::EndOfData);
    EXPECT_TRUE(raisesError(ErrIllegalFunctionCall, [&] { keyboard.writeByte('x'); }));
}

TEST(ChannelTable, ASignalDuringTheWaitForKeyboardBytesIsNoEnd)
{
    for (const char* name : {"KYBD:", "CON"}) {
        SCOPED_TRACE(name);
        test::TempDirectory directory;
        // A signal interrupts the wait once, in the middle.
        MemoryStandardStreams streams("abc", false, false);
        streams.interruptBefore(2);
        PosixHostFiles files;
        ManualClock clock;
        Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, directory.path()});
        runtime.channels().openChannel(name, In, -1, 1);
        Channel& channel = *runtime.channels().findChannel(1);
        std::string bytes;
        // The byte is held as an int so that EndOfData stays apart from the data. If the
        // interrupted wait were taken for the end, the loop would stop early and the text would be
        // shorter than "abc".
        for (int byte = channel.readByte(); byte != Channel::EndOfData; byte = channel.readByte())
            bytes += static_cast<char>(byte);
        EXPECT_EQ(bytes, "abc");
    }
}

// Standard input that fails after its bytes: CON raises the device's error, never an end of the
// data that would end the conversion as a success; KYBD: keeps its end.
TEST(ChannelTable, AStandardInputThatCannotBeReadFailsConWith57)
{
    for (const char* name : {"KYBD:", "CON"}) {
        SCOPED_TRACE(name);
        test::TempDirectory directory;
        MemoryStandardStreams streams("ab", false, false);
        // The failure comes after the two bytes, so both names must first deliver 'a' and 'b';
        // they differ only at the third read.
        streams.failAfterInput();
        PosixHostFiles files;
        ManualClock clock;
        Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, directory.path()});
        runtime.channels().openChannel(name, In, -1, 1);
        Channel& channel = *runtime.channels().findChannel(1);
        EXPECT_EQ(channel.readByte(), 'a');
        EXPECT_EQ(channel.readByte(), 'b');
        // The view compares the characters; comparing the two pointers directly would compare
        // addresses.
        if (std::string_view(name) == "CON")
            EXPECT_TRUE(raisesError(ErrDeviceIoError, [&] { channel.readByte(); }));
        else
            EXPECT_EQ(channel.readByte(), Channel::EndOfData);
    }
}

TEST(ChannelTable, ConsoleTakesOutputOnlyAndDropsFfh)
{
    test::TestRuntime t;
    ChannelTable& table = t.runtime.channels();
    table.openChannel("CONS:.DAT", Out, -1, 2);
    Channel& console = *table.findChannel(2);
    // The literal is split because a hexadecimal escape takes in all the hex digits that follow,
    // and 'b' is one. The FFh inside the string and the one written alone are both dropped, which
    // leaves "abc" and the line end.
    console.targetPutString("a\xFF"
                            "b");
    console.writeByte(0xFF);
    console.writeByte('c');
    console.targetLineEnd();
    // The bytes are expected without a flushBuffer call before, unlike on a CON channel.
    EXPECT_EQ(t.streams.output(), "abc\r\n");
    EXPECT_EQ(console.targetColumn(), 0u);
    EXPECT_EQ(console.targetWidth(), 255u);
    EXPECT_TRUE(raisesError(ErrBadFileMode, [&] { console.readByte(); }));
    EXPECT_TRUE(raisesError(ErrBadFileMode, [&] { console.deviceAtEnd(); }));
}

TEST(ChannelTable, ScreenChannelWritesAtTheCursorWithTheScreensColumnAndWidth)
{
    test::TestRuntime t;
    Screen& screen = t.runtime.screen();
    ChannelTable& table = t.runtime.channels();
    table.openChannel("SCRN:.DAT", Out, -1, 2);
    Channel& device = *table.findChannel(2);
    // The cursor counts from 1 and the channel's column from 0. Three characters from column 5
    // fill 5, 6 and 7 and leave the cursor at 8, which the channel reports as 7. The line end then
    // moves to row 4, column 1.
    screen.setCursor(3, 5);
    device.targetPutString("xyz");
    EXPECT_EQ(device.targetColumn(), 7u);
    EXPECT_EQ(device.targetWidth(), 80u);
    device.targetLineEnd();
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.frame().cell(3, 5), 'x');
    EXPECT_EQ(screen.frame().cell(3, 7), 'z');
    // The display, not the redirected standard output.
    EXPECT_EQ(t.streams.output(), "");
}

TEST(ChannelTable, NullDeviceHasNoDataAndTakesEverythingAnywhere)
{
    test::TestRuntime t;
    t.directory.makeDirectory("SUB");
    ChannelTable& table = t.runtime.channels();
    // A directory in front and an extension behind do not hide the device name, and its case does
    // not matter.
    table.openChannel("sub\\nul.csv", In, -1, 1);
    table.openChannel("NUL.DAT", Out, -1, 2);
    EXPECT_EQ(table.findChannel(1)->readByte(), Channel::EndOfData);
    EXPECT_FALSE(table.findChannel(1)->hasFlag(ChannelFlags::MoreData));
    // More than one block of 512 bytes, so output is already written out during the loop and not
    // only by the close.
    for (int i = 0; i < 2000; ++i)
        table.findChannel(2)->writeByte('x');
    table.closeAll();
    // Neither the full names nor the bare device name may have become a file in the test
    // directory.
    EXPECT_FALSE(t.directory.exists("NUL.DAT"));
    EXPECT_FALSE(t.directory.exists("SUB/NUL.CSV"));
    EXPECT_FALSE(t.directory.exists("NUL"));
}

TEST(ChannelTable, ConIsStandardInputAndOutput)
{
    test::TestRuntime t("q\x1Az");
    ChannelTable& table = t.runtime.channels();
    // Input and output on the same device are open together: the refusal of output over an open
    // file does not apply here.
    table.openChannel("CON", In, -1, 1);
    table.openChannel("con.dat", Out, -1, 2);
    Channel& input = *table.findChannel(1);
    Channel& output = *table.findChannel(2);
    EXPECT_TRUE(input.hasFlag(ChannelFlags::ConsoleIn));
    EXPECT_TRUE(output.hasFlag(ChannelFlags::ConsoleOut));
    // A character device: 1Ah is an ordinary byte when read and is never written.
    EXPECT_EQ(input.readByte(), 'q');
    EXPECT_EQ(input.readByte(), 0x1A);
    EXPECT_EQ(input.readByte(), 'z');
    EXPECT_EQ(input.readByte(), Channel::EndOfData);
    output.writeByte('A');
    output.writeByte(0x1A);
    output.writeByte('B');
    // A device channel can still hold its last byte, so 'B' is sure to be in the output only after
    // this call.
    output.flushBuffer();
    EXPECT_EQ(t.streams.output(), "AB");
    EXPECT_FALSE(t.directory.exists("CON.DAT"));
}

TEST(ChannelTable, NameAndNumberChecksInTheirOrder)
{
    test::TestRuntime t;
    t.directory.write("A.CSV", "1");
    ChannelTable& table = t.runtime.channels();
    // The empty name first, then the name, then the number.
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { table.openChannel("", In, -1, 1); }));
    // Both the name and the number are wrong here, and the name's error wins. The next open keeps
    // the number 0 with a good name and gets the number's error.
    EXPECT_TRUE(raisesError(ErrBadFileName, [&] { table.openChannel("a*.csv", In, -1, 0); }));
    EXPECT_TRUE(
        raisesError(ErrBadFileNameOrNumber, [&] { table.openChannel("a.csv", In, -1, 0); }));
    EXPECT_TRUE(
        raisesError(ErrBadFileNameOrNumber, [&] { table.openChannel("a.csv", In, -1, 256); }));
    EXPECT_TRUE(
        raisesError(ErrDeviceUnavailable, [&] { table.openChannel("D:A.CSV", In, -1, 1); }));
    // The highest number that is accepted; 256 was refused just above. The open after it shows
    // that a device name is also refused on a number in use.
    table.openChannel("a.csv", In, -1, 255);
    EXPECT_TRUE(raisesError(ErrFileAlreadyOpen, [&] { table.openChannel("KYBD:", In, -1, 255); }));
    // The same file may be read twice; only output over an open disk file is refused.
    table.openChannel("A.CSV", In, -1, 3);
    // The leading backslash makes this another spelling of the same file, so the names must be
    // compared after they are built. The refused open leaves channel 4 free and the file's single
    // byte uncut.
    EXPECT_TRUE(raisesError(ErrFileAlreadyOpen, [&] { table.openChannel("\\a.csv", Out, -1, 4); }));
    EXPECT_EQ(table.findChannel(4), nullptr);
    EXPECT_EQ(t.directory.read("A.CSV"), "1");
}

TEST(ChannelTable, DiskInputEndsAtItsFirst1AhOnceAndForGood)
{
    test::TestRuntime t;
    // Split in two because 'c' and 'd' are hex digits and would otherwise belong to the escape.
    // Reading must stop after 'b', so neither of them is ever delivered.
    t.directory.write("IN.CSV",
        "ab\x1A"
        "cd");
    ChannelTable& table = t.runtime.channels();
    table.openChannel("in.csv", In, -1, 1);
    Channel& input = *table.findChannel(1);
    EXPECT_EQ(input.readByte(), 'a');
    EXPECT_EQ(input.readByte(), 'b');
    // Giving back a byte right before the 1Ah must not lose the end: 'b' comes once more, then
    // EndOfData.
    input.unreadByte();
    EXPECT_EQ(input.readByte(), 'b');
    EXPECT_EQ(input.readByte(), Channel::EndOfData);
    EXPECT_FALSE(input.hasFlag(ChannelFlags::MoreData));
    EXPECT_EQ(input.readByte(), Channel::EndOfData);
}

TEST(ChannelTable, DiskInputThatGrowsAfterItsEndStaysEnded)
{
    test::TestRuntime t;
    t.directory.write("IN.CSV", "x");
    ChannelTable& table = t.runtime.channels();
    table.openChannel("IN.CSV", In, -1, 1);
    Channel& input = *table.findChannel(1);
    EXPECT_EQ(input.readByte(), 'x');
    EXPECT_EQ(input.readByte(), Channel::EndOfData);
    // The file now has two bytes beyond the place where reading ended. The channel has to keep to
    // the end it already reported.
    t.directory.write("IN.CSV", "xyz");
    EXPECT_EQ(input.readByte(), Channel::EndOfData);
}

// One host write per block, and blocks gathered for one host write: the same file after the
// hand-over that a gathered block waits for.
TEST(ChannelTable, OutputColumnAndItsCutAtTheFirstWriteOut)
{
    for (std::size_t blocks : {std::size_t{1}, WriteGathering::GatheredBlocks}) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks per host write");
        test::TestRuntime t;
        // Longer than the 606 bytes written below, so without the cut the old 'o' bytes would
        // remain visible at the tail.
        t.directory.write("OUT.DAT", std::string(3000, 'o'));
        ChannelTable& table = t.runtime.channels();
        table.gathering().setBlocksPerHostWrite(blocks);
        table.openChannel("out.dat", Out, -1, 2);
        Channel& output = *table.findChannel(2);
        EXPECT_TRUE(output.hasFlag(ChannelFlags::TruncatePending));
        output.targetPutString("ab\tc");
        // The tab is written but not counted, so four bytes give column 3.
        EXPECT_EQ(output.targetColumn(), 3);
        output.targetLineEnd();
        EXPECT_EQ(output.targetColumn(), 0);
        // These bytes do not move the column either. With the six bytes of the first line they
        // make 306, which is below 512, so no block is full yet.
        for (int i = 0; i < 300; ++i)
            output.writeByte(0x1A);
        EXPECT_EQ(output.targetColumn(), 0);
        // Nothing written out yet: the old content is whole, also after a hand-over.
        table.gathering().handOver();
        EXPECT_EQ(t.directory.read("OUT.DAT"), std::string(3000, 'o'));
        for (int i = 0; i < 300; ++i)
            output.writeByte('z');
        // One write-out of 512 bytes, after the cut.
        std::string expected = "ab\tc\r\n" + std::string(300, '\x1A') + std::string(206, 'z');
        // With gathering, the full block stays in memory until the hand-over, and so does the cut:
        // the file must still show all of its old content.
        if (blocks > 1) {
            EXPECT_EQ(t.directory.read("OUT.DAT"), std::string(3000, 'o'));
            table.gathering().handOver();
        }
        EXPECT_EQ(t.directory.read("OUT.DAT"), expected);
        table.closeChannel(2);
        // The remaining 300 - 206 = 94 bytes come with the close. The comparison is exact, so it
        // also shows that the close adds no 1Ah at the end.
        expected += std::string(94, 'z');
        EXPECT_EQ(t.directory.read("OUT.DAT"), expected);
    }
}

TEST(ChannelTable, AnOutputWithNothingWrittenIsEmptyAfterTheClose)
{
    test::TestRuntime t;
    t.directory.write("OUT.DAT", "old");
    ChannelTable& table = t.runtime.channels();
    table.openChannel("OUT.DAT", Out, -1, 2);
    // Opening for output alone does not touch the content. The pending cut is then made by the
    // close, even though no write-out came before it.
    EXPECT_EQ(t.directory.read("OUT.DAT"), "old");
    table.closeAll();
    EXPECT_TRUE(t.directory.exists("OUT.DAT"));
    EXPECT_EQ(t.directory.read("OUT.DAT"), "");
}

TEST(ChannelTable, SameHostFileThroughLinksIsRefusedForOutput)
{
    test::TestRuntime t;
    t.directory.write("in.csv", "data");
    // The link's target is relative to the directory the link is in. Neither link shares the name
    // of the open file, so a comparison of paths could not find the conflict; the host's file
    // itself has to be recognised.
    ASSERT_EQ(::symlink("in.csv", t.directory.file("SOFT.DAT").c_str()), 0);
    ASSERT_EQ(::link(t.directory.file("in.csv").c_str(), t.directory.file("HARD.DAT").c_str()), 0);
    ChannelTable& table = t.runtime.channels();
    table.openChannel("IN.CSV", In, -1, 1);
    EXPECT_TRUE(
        raisesError(ErrFileAlreadyOpen, [&] { table.openChannel("soft.dat", Out, -1, 2); }));
    EXPECT_TRUE(
        raisesError(ErrFileAlreadyOpen, [&] { table.openChannel("hard.dat", Out, -1, 2); }));
    EXPECT_EQ(table.findChannel(2), nullptr);
    table.closeAll();
    // The refused opens must not have cut the file through either link.
    EXPECT_EQ(t.directory.read("in.csv"), "data");
}

TEST(ChannelTable, CharacterDeviceByFileNameMovesOneByteAtATimeWithout1Ah)
{
    test::TestRuntime t;
    // The name looks like an ordinary file's. What the link leads to decides that the channel is a
    // device, and then no cut is pending.
    ASSERT_EQ(::symlink("/dev/null", t.directory.file("DEV.DAT").c_str()), 0);
    ChannelTable& table = t.runtime.channels();
    table.openChannel("dev.dat", Out, -1, 2);
    Channel& device = *table.findChannel(2);
    EXPECT_TRUE(device.isDevice());
    EXPECT_FALSE(device.hasFlag(ChannelFlags::TruncatePending));
    device.writeByte(0x1A);
    EXPECT_EQ(device.targetColumn(), 0);
    table.closeAll();
}

} // namespace
} // namespace tidemark
