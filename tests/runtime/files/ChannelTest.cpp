// Every kind of channel through the one interface the reader, the writer and the termination see:
// the operations each kind refuses and with which error, the window view that only a disk file
// shows, and a line written whole or a byte at a time.

#include "runtime/files/Channel.h"

#include "runtime/errors/RuntimeError.h"
#include "runtime/files/ChannelTable.h"
#include "support/RaisesError.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark {
namespace {

constexpr auto In = ChannelMode::Input;
constexpr auto Out = ChannelMode::Output;
// In a row: the operation works.
constexpr std::uint16_t Works = 0;

TEST(Channel, EachKindRefusesWhatItCannotDo)
{
    struct Case {
        const char* name;
        ChannelMode mode;
        DeviceCode code;
        std::uint16_t read, write, endTest;
    };
    const Case cases[] = {
        // The run-time's devices.
        {"KYBD:", In, DeviceCode::Keyboard, Works, ErrIllegalFunctionCall, ErrIllegalFunctionCall},
        {"SCRN:.DAT", Out, DeviceCode::Screen, ErrIllegalFunctionCall, Works,
            ErrIllegalFunctionCall},
        {"CONS:.DAT", Out, DeviceCode::Console, ErrBadFileMode, Works, ErrBadFileMode},
        // The DOS devices behind a file name, and a disk file: file channels.
        {"NUL", In, DeviceCode::File, Works, ErrBadFileMode, ErrIllegalFunctionCall},
        {"NUL.DAT", Out, DeviceCode::File, ErrBadFileMode, Works, ErrIllegalFunctionCall},
        {"CON", In, DeviceCode::File, Works, ErrBadFileMode, ErrIllegalFunctionCall},
        {"CON", Out, DeviceCode::File, ErrBadFileMode, Works, ErrIllegalFunctionCall},
        {"OUT.DAT", Out, DeviceCode::File, ErrBadFileMode, Works, ErrIllegalFunctionCall},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name) + (row.mode == In ? " for input" : " for output"));
        test::TestRuntime t("typed\r");
        ChannelTable& table = t.runtime.channels();
        table.openChannel(row.name, row.mode, -1, 1);
        Channel& channel = *table.findChannel(1);
        EXPECT_EQ(channel.mode(), row.mode);
        EXPECT_EQ(channel.deviceCode(), row.code);
        const auto check = [](std::uint16_t code, auto call) {
            if (code == Works)
                EXPECT_NO_THROW(call());
            else
                EXPECT_TRUE(raisesError(code, call));
        };
        check(row.read, [&] { channel.readByte(); });
        check(row.write, [&] { channel.writeByte('x'); });
        check(row.endTest, [&] { channel.deviceAtEnd(); });
        EXPECT_FALSE(channel.isRemoved());
        channel.close();
        EXPECT_TRUE(channel.isRemoved());
    }
}

// Only a disk file has a buffer to show: every device's windows are empty, so the fast paths
// fall back on the byte operations, and a device never takes whole lines. NUL as output is the
// one device written in blocks like a disk file: nothing of it can be seen, whenever it goes.
TEST(Channel, OnlyADiskFileShowsItsBuffer)
{
    struct Case {
        const char* name;
        ChannelMode mode;
        bool diskFile;
        bool wholeLines = diskFile && mode == Out;
    };
    const Case cases[] = {
        {"KYBD:", In, false},
        {"SCRN:.DAT", Out, false},
        {"CONS:.DAT", Out, false},
        {"NUL", In, false},
        {"NUL.DAT", Out, false, true},
        {"CON", In, false},
        {"CON", Out, false},
        {"IN.CSV", In, true},
        {"OUT.DAT", Out, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name) + (row.mode == In ? " for input" : " for output"));
        test::TestRuntime t("typed\r");
        t.directory.write("IN.CSV", "a,b\r\n");
        ChannelTable& table = t.runtime.channels();
        table.openChannel(row.name, row.mode, -1, 1);
        Channel& channel = *table.findChannel(1);
        EXPECT_EQ(channel.holdsDiskFile(), row.diskFile);
        EXPECT_EQ(channel.takesWholeLines(), row.wholeLines);
        EXPECT_EQ(channel.lineRoom().empty(), !row.wholeLines);
        if (row.mode == In) {
            channel.readByte();
            EXPECT_EQ(channel.readWindow().empty(), !row.diskFile);
        }
    }
}

// A line handed whole to a channel that does not take whole lines goes out as its bytes would.
TEST(Channel, AWholeLineOnADeviceIsItsBytes)
{
    test::TestRuntime t;
    ChannelTable& table = t.runtime.channels();
    table.openChannel("CON", Out, -1, 1);
    table.openChannel("CONS:.DAT", Out, -1, 2);
    for (int number : {1, 2}) {
        SCOPED_TRACE(number == 1 ? "CON" : "CONS:");
        Channel& channel = *table.findChannel(number);
        const std::size_t before = t.streams.output().size();
        // A statement's end hands over what a device's one-byte buffer holds.
        channel.writeLine("ab\xFF");
        channel.flushBuffer();
        const std::string whole = t.streams.output().substr(before);
        channel.targetPutString("ab\xFF");
        channel.targetLineEnd();
        channel.flushBuffer();
        EXPECT_EQ(whole, t.streams.output().substr(before + whole.size()));
        EXPECT_EQ(whole, number == 1 ? "ab\xFF\r\n" : "ab\r\n");
    }
}

} // namespace
} // namespace tidemark
