// The channel on a host file, over the host files in memory: its 512-byte write-outs and their
// gathering, the cut of a replaced file, the window view of its buffer, its identity, and what a
// short write leaves.

#include "runtime/files/FileChannel.h"

#include "platform/twins/FaultyHostFiles.h"
#include "platform/twins/MemoryHostFiles.h"
#include "runtime/errors/ErrorState.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/WriteGathering.h"
#include "support/ForwardingHostFiles.h"
#include "support/RaisesError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tidemark {
namespace {

constexpr std::size_t Block = FileChannel::BufferSize;
const std::string OutPath = "/d/OUT.DAT";
const std::string InPath = "/d/IN.CSV";

// Host files that write down the size of every host write.
class CountingHostFiles final : public test::ForwardingHostFiles {
public:
    using ForwardingHostFiles::ForwardingHostFiles;
    std::vector<std::size_t> writes;
    int truncates = 0;

    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override
    {
        writes.push_back(bytes.size());
        return m_host.write(fd, bytes);
    }
    HostError truncateHere(int fd) override
    {
        ++truncates;
        return m_host.truncateHere(fd);
    }
};

// An output channel on OUT.DAT (which must exist), cut at its first write-out like an output
// opened over an old file, joined to `gathering` as a regular file.
std::unique_ptr<FileChannel> openOutput(
    HostFiles& files, WriteGathering& gathering, std::uint8_t flags = ChannelFlags::TruncatePending)
{
    const HostResult<int> opened = files.open(OutPath, HostFiles::Access::Write);
    EXPECT_FALSE(opened.failed());
    HostFiles::Status status;
    files.status(opened.value, status);
    auto channel = std::make_unique<FileChannel>(
        files, opened.value, ChannelMode::Output, OutPath, flags, status.device, status.inode);
    channel->joinGathering(
        gathering, status.isRegularFile ? HostFileKind::RegularFile : HostFileKind::Stream);
    return channel;
}

std::unique_ptr<FileChannel> openInput(HostFiles& files)
{
    const HostResult<int> opened = files.open(InPath, HostFiles::Access::Read);
    EXPECT_FALSE(opened.failed());
    return std::make_unique<FileChannel>(files, opened.value, ChannelMode::Input, InPath, 0, 0, 0);
}

std::string text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string pattern(std::size_t size)
{
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

// A block goes out when the byte after it arrives: with one host write a block the file grows
// block by block; gathered, the blocks wait until a hand-over, which never takes the block in
// progress. Either way the old content goes only with the first write-out, and the close leaves
// every byte.
TEST(FileChannel, BlocksGoOutWhenTheByteAfterThemArrives)
{
    for (std::size_t blocks : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks per host write");
        MemoryHostFiles memory;
        memory.setFile(OutPath, std::string(3000, 'o'));
        CountingHostFiles files(memory);
        WriteGathering gathering(blocks);
        auto channel = openOutput(files, gathering);
        const std::string bytes = pattern(3 * Block + 10);
        for (std::size_t i = 0; i < Block; ++i)
            channel->writeByte(static_cast<std::uint8_t>(bytes[i]));
        EXPECT_EQ(memory.file(OutPath), std::string(3000, 'o')) << "a full block waits";
        channel->writeByte(static_cast<std::uint8_t>(bytes[Block]));
        gathering.handOver();
        EXPECT_EQ(memory.file(OutPath), bytes.substr(0, Block));
        for (std::size_t i = Block + 1; i < bytes.size(); ++i)
            channel->writeByte(static_cast<std::uint8_t>(bytes[i]));
        if (blocks > 1) {
            EXPECT_EQ(memory.file(OutPath), bytes.substr(0, Block)) << "gathered until handed over";
        }
        gathering.handOver();
        EXPECT_EQ(memory.file(OutPath), bytes.substr(0, 3 * Block));
        channel->close();
        EXPECT_TRUE(channel->isRemoved());
        EXPECT_EQ(memory.file(OutPath), bytes);
        EXPECT_EQ(files.truncates, 1);
        const std::vector<std::size_t> oneEach = {Block, Block, Block, 10};
        const std::vector<std::size_t> gathered = {Block, 2 * Block, 10};
        EXPECT_EQ(files.writes, blocks == 1 ? oneEach : gathered);
    }
}

// A replaced file that the run writes nothing into is empty after the close; a new or empty one
// is never cut.
TEST(FileChannel, TheCutOfAReplacedFileComesAtTheFirstWriteOutOrTheClose)
{
    for (const std::string old : {"", "old content"}) {
        SCOPED_TRACE("old file of " + std::to_string(old.size()) + " bytes");
        MemoryHostFiles memory;
        memory.setFile(OutPath, old);
        CountingHostFiles files(memory);
        WriteGathering gathering;
        auto channel = openOutput(files, gathering);
        channel->writeLine("ab");
        EXPECT_EQ(memory.file(OutPath), old);
        channel->close();
        EXPECT_EQ(memory.file(OutPath), "ab\r\n");
        EXPECT_EQ(files.truncates, old.empty() ? 0 : 1);
    }
}

// The three ways of putting a line (a byte at a time, writeLine, the line room and its commit)
// leave the same bytes and the same host writes at every length around a block's edge.
TEST(FileChannel, WriteLineAndLineRoomWriteOutAsBytesDo)
{
    enum class Way { Bytes, WriteLine, LineRoom };
    for (std::size_t first : {0u, 1u, 509u, 510u, 511u, 512u}) {
        for (std::size_t second : {0u, 2u, 600u}) {
            SCOPED_TRACE("lines of " + std::to_string(first) + " and " + std::to_string(second));
            std::vector<std::size_t> writesOf[3];
            std::string fileOf[3];
            for (Way way : {Way::Bytes, Way::WriteLine, Way::LineRoom}) {
                MemoryHostFiles memory;
                memory.setFile(OutPath, "");
                CountingHostFiles files(memory);
                WriteGathering gathering(1);
                auto channel = openOutput(files, gathering);
                for (std::size_t length : {first, second}) {
                    const std::string line = pattern(length);
                    if (way == Way::Bytes) {
                        for (char c : line)
                            channel->writeByte(static_cast<std::uint8_t>(c));
                        channel->writeByte('\r');
                        channel->writeByte('\n');
                    } else if (way == Way::WriteLine) {
                        channel->writeLine(line);
                    } else if (std::span<std::uint8_t> room = channel->lineRoom(length + 2);
                               !room.empty()) {
                        std::copy(line.begin(), line.end(), room.begin());
                        room[length] = '\r';
                        room[length + 1] = '\n';
                        channel->commit(length + 2);
                    } else {
                        EXPECT_LT(channel->lineRoom().size(), length + 2);
                        channel->writeLine(line);
                    }
                    EXPECT_EQ(channel->targetColumn(), 0u);
                }
                channel->close();
                writesOf[static_cast<int>(way)] = files.writes;
                fileOf[static_cast<int>(way)] = *memory.file(OutPath);
            }
            EXPECT_EQ(fileOf[1], fileOf[0]);
            EXPECT_EQ(fileOf[2], fileOf[0]);
            EXPECT_EQ(writesOf[1], writesOf[0]);
            EXPECT_EQ(writesOf[2], writesOf[0]);
        }
    }
}

// The record room runs over the gathered blocks to the end of the buffer; each block that a
// commit fills and reaches past is written out at the step given for the byte after it, so that
// a failed write of that block is reported there. With one block a write it is that block's.
TEST(FileChannel, RecordRoomWritesOutEachBlockAtTheStepOfTheByteAfterIt)
{
    {
        MemoryHostFiles memory;
        memory.setFile(OutPath, "");
        WriteGathering gathering(1);
        EXPECT_EQ(openOutput(memory, gathering)->recordRoom().size(), Block);
    }
    // Records of 300 bytes: block 0 ends at byte 212 of the second, block 1 at byte 124 of the
    // fourth, block 2 at byte 36 of the sixth. The step of byte k of a record is 1000 + k.
    const std::uint16_t steps[] = {1212, 1124, 1036};
    for (std::size_t bad = 0; bad < 3; ++bad) {
        SCOPED_TRACE("the host write cut short in block " + std::to_string(bad));
        MemoryHostFiles memory;
        memory.setFile(OutPath, "");
        FaultyHostFiles faulty(memory);
        faulty.shortenCall(FaultyHostFiles::Call::Write, 1, bad * Block + 100);
        ErrorState errors;
        WriteGathering gathering(4);
        gathering.setErrorState(&errors);
        auto channel = openOutput(faulty, gathering);
        const std::string record = pattern(300);
        for (int r = 0; r < 6; ++r) {
            std::span<std::uint8_t> room = channel->recordRoom();
            ASSERT_GE(room.size(), record.size());
            std::copy(record.begin(), record.end(), room.begin());
            channel->commitAcross(
                record.size(), [](std::size_t k) { return static_cast<std::uint16_t>(1000 + k); });
        }
        EXPECT_EQ(channel->targetColumn(), 0u);
        errors.setLocation(7);
        EXPECT_TRUE(raisesError(ErrDiskFull, [&] { gathering.handOver(); }));
        EXPECT_EQ(errors.location(), steps[bad]);
        EXPECT_EQ(
            memory.file(OutPath), (record + record + record + record).substr(0, bad * Block + 100));
    }
}

// The read window shows what the host read brought and readByte has not taken; a 1Ah in it is
// left to readByte, which ends the data there for good.
TEST(FileChannel, ReadWindowShowsTheBufferedBytesAndLeavesTheEndToReadByte)
{
    MemoryHostFiles memory;
    memory.setFile(InPath, "abcdef\x1Aghi");
    memory.setReadChunks({4, 100});
    auto channel = openInput(memory);
    EXPECT_TRUE(channel->readWindow().empty()) << "nothing read yet";
    EXPECT_EQ(channel->readByte(), 'a');
    EXPECT_EQ(text(channel->readWindow()), "bcd");
    channel->consume(2);
    EXPECT_EQ(channel->readByte(), 'd');
    EXPECT_TRUE(channel->readWindow().empty());
    EXPECT_EQ(channel->readByte(), 'e');
    EXPECT_EQ(text(channel->readWindow()), "f\x1Aghi");
    channel->unreadByte();
    EXPECT_EQ(text(channel->readWindow()), "ef\x1Aghi");
    channel->consume(2);
    EXPECT_EQ(channel->readByte(), Channel::EndOfData);
    EXPECT_TRUE(channel->readWindow().empty());
    EXPECT_EQ(channel->readByte(), Channel::EndOfData);
    EXPECT_FALSE(channel->hasFlag(ChannelFlags::MoreData));
    EXPECT_EQ(memory.readsAfterEnd(), 0u);
    // An output channel shows no read window, an input channel no line room.
    memory.setFile(OutPath, "");
    WriteGathering gathering;
    auto output = openOutput(memory, gathering);
    EXPECT_TRUE(output->readWindow().empty());
    EXPECT_TRUE(channel->lineRoom().empty());
    EXPECT_FALSE(channel->takesWholeLines());
    EXPECT_TRUE(output->takesWholeLines());
}

// A channel knows the disk file it holds by the host's identity; a character device holds no
// disk file and is never that file.
TEST(FileChannel, IdentityIsTheHostFilesAndADeviceHasNone)
{
    MemoryHostFiles memory;
    memory.setFile(OutPath, "");
    const int fd = memory.open(OutPath, HostFiles::Access::Write).value;
    FileChannel disk(memory, fd, ChannelMode::Output, "C:\\OUT.DAT", 0, 7, 42);
    EXPECT_TRUE(disk.holdsDiskFile());
    EXPECT_TRUE(disk.isHostFile(7, 42));
    EXPECT_FALSE(disk.isHostFile(7, 43));
    EXPECT_FALSE(disk.isHostFile(8, 42));
    EXPECT_EQ(disk.path(), "C:\\OUT.DAT");
    EXPECT_EQ(disk.deviceCode(), DeviceCode::File);
    const int fd2 = memory.open(OutPath, HostFiles::Access::Write).value;
    FileChannel device(memory, fd2, ChannelMode::Output, "C:\\DEV", ChannelFlags::IsDevice, 7, 42);
    EXPECT_FALSE(device.holdsDiskFile());
    EXPECT_FALSE(device.isHostFile(7, 42));
    EXPECT_FALSE(device.takesWholeLines()) << "a device takes a byte a host write";
}

// A host write that takes fewer bytes than asked gives the channel up with 61 on a disk file (57
// on a character device): the bytes before stay, nothing is written or closed again.
TEST(FileChannel, AShortWriteGivesTheChannelUp)
{
    for (std::uint8_t flags : {std::uint8_t{0}, ChannelFlags::BlockWrittenDevice}) {
        SCOPED_TRACE(flags ? "a character device written in blocks" : "a disk file");
        MemoryHostFiles memory;
        memory.setFile(OutPath, "");
        FaultyHostFiles faulty(memory);
        faulty.shortenCall(FaultyHostFiles::Call::Write, 2, 100);
        WriteGathering gathering(1);
        auto channel = openOutput(faulty, gathering, flags);
        const std::string bytes = pattern(2 * Block + 1);
        const auto writeAll = [&] {
            for (char c : bytes)
                channel->writeByte(static_cast<std::uint8_t>(c));
        };
        EXPECT_TRUE(raisesError(flags ? ErrDeviceIoError : ErrDiskFull, writeAll));
        EXPECT_TRUE(channel->isRemoved());
        EXPECT_EQ(memory.file(OutPath), bytes.substr(0, Block + 100));
        const int closes = faulty.callCount(FaultyHostFiles::Call::Close);
        channel->close();
        EXPECT_EQ(faulty.callCount(FaultyHostFiles::Call::Close), closes);
        EXPECT_EQ(faulty.callCount(FaultyHostFiles::Call::Write), 2);
    }
}

} // namespace
} // namespace tidemark
