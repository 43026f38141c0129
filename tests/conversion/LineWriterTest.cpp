#include "conversion/LineWriter.h"

#include "conversion/FixedField.h"
#include "support/RaisesError.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// The layouts of the record stores' cases: the dialogue's; right-aligned with zeros; record
// lines with each line end; slots around the 16-byte steps in every shape, alone and mixed.
std::vector<std::pair<std::string, RecordLayout>> storeLayouts()
{
    std::vector<std::pair<std::string, RecordLayout>> layouts;
    layouts.emplace_back("default", RecordLayout());
    const std::uint16_t widths[] = {1, 2, 15, 16, 17, 31, 32, 33, 255};
    std::vector<Slot> left, rightZero, mixed;
    for (std::size_t i = 0; i < std::size(widths); ++i) {
        left.push_back({"", widths[i], SlotAlign::Left, ' '});
        rightZero.push_back({"", widths[i], SlotAlign::Right, '0'});
        mixed.push_back(
            {"", widths[i], i % 2 ? SlotAlign::Right : SlotAlign::Left, i % 3 ? '*' : ' '});
    }
    const std::pair<const char*, std::vector<Slot>> slotSets[]
        = {{"left blanks", left}, {"right zeros", rightZero}, {"mixed", mixed}};
    const std::pair<const char*, LineEnd> ends[]
        = {{"crlf", LineEnd::CrLf}, {"lf", LineEnd::Lf}, {"none", LineEnd::None}};
    for (const auto& [slotsName, slots] : slotSets) {
        RecordLayout layout = *RecordLayout::fromSlots(slots);
        for (LineShape lines : {LineShape::Field, LineShape::Record}) {
            for (const auto& [endName, end] : ends) {
                layouts.emplace_back(std::string(slotsName)
                        + (lines == LineShape::Field ? ", field lines, " : ", record lines, ")
                        + endName,
                    layout.withShape(lines, end));
            }
        }
    }
    // One slot a record, as narrow and as wide as a slot goes.
    layouts.emplace_back("one slot of 1", *RecordLayout::parse("1"));
    layouts.emplace_back("one right slot of 32767",
        *RecordLayout::fromSlots({{"", RecordLayout::MaxWidth, SlotAlign::Right, '0'}}));
    // A record too long for an image.
    layouts.emplace_back("three slots of 32767, record lines",
        RecordLayout::parse("32767,32767,32767")->withShape(LineShape::Record, LineEnd::Lf));
    return layouts;
}

// The bytes of a record stored slot by slot by the slot rule, and the cuts it counts.
std::string storedSlotBySlot(const RecordLayout& layout, std::span<const std::string_view> values,
    std::vector<std::uint64_t>& cuts)
{
    std::string bytes;
    for (std::size_t i = 0; i < layout.slotCount(); ++i) {
        const Slot& shape = layout.slot(i);
        std::vector<std::uint8_t> slot(shape.width);
        cuts[i]
            += FixedField::storeInto(slot.data(), shape.width, shape.align, shape.pad, values[i]);
        bytes.append(slot.begin(), slot.end());
        if (layout.lines() == LineShape::Field || i + 1 == layout.slotCount())
            bytes += lineEndText(layout.lineEnd());
    }
    return bytes;
}

// Each store kernel that runs here, with two fills of the output before the store.
std::vector<std::pair<StoreKernel, std::uint8_t>> storeRuns()
{
    std::vector<std::pair<StoreKernel, std::uint8_t>> runs;
    for (StoreKernel kernel : {StoreKernel::Chunks16, StoreKernel::Chunks32}) {
        if (LineWriter::runsHere(kernel)) {
            runs.emplace_back(kernel, 0x00);
            runs.emplace_back(kernel, 0xEE);
        }
    }
    return runs;
}

// The lengths of a slot's values in the cases: empty, shorter, exact, longer by one and by many.
std::vector<std::size_t> valueLengths(std::size_t width)
{
    return {0, width / 2, width - 1, width, width + 1, width + 40};
}

// A record's values of one length kind per case, each in one of the places a value comes from.
enum class ValuePlace : std::uint8_t {
    InSource, // in the read range, as the scanner's views into the read buffer are
    EndOfSource, // the last value ending at the very end of the read range, with its slack
    Elsewhere, // in storage of its own with nothing readable after it
};

TEST(LineWriterRecord, StoresEveryLayoutAsTheSlotRuleDoesWhateverTheValues)
{
    for (const auto& [name, layout] : storeLayouts()) {
        const std::size_t slots = layout.slotCount();
        for (std::size_t kind = 0; kind < 6; ++kind) {
            for (ValuePlace place :
                {ValuePlace::InSource, ValuePlace::EndOfSource, ValuePlace::Elsewhere}) {
                SCOPED_TRACE(name + ", length kind " + std::to_string(kind) + ", place "
                    + std::to_string(static_cast<int>(place)));
                // The source holds every value one after another (and for InSource 100 bytes
                // more), then ValueSlack readable bytes and not one more.
                std::vector<std::size_t> lengths(slots);
                std::size_t total = 0;
                for (std::size_t i = 0; i < slots; ++i) {
                    // Vary the kind between slots so that neighbours differ.
                    lengths[i] = valueLengths(layout.width(i))[(kind + i) % 6];
                    total += lengths[i];
                }
                const std::size_t sourceBytes = total + (place == ValuePlace::InSource ? 100 : 0);
                auto buffer = std::make_unique<char[]>(sourceBytes + LineWriter::ValueSlack);
                for (std::size_t i = 0; i < sourceBytes + LineWriter::ValueSlack; ++i)
                    buffer[i] = static_cast<char>(i < sourceBytes ? 'A' + i % 23 : '~');
                std::span<const char> source(buffer.get(), sourceBytes);
                std::vector<std::string_view> values(slots);
                std::vector<std::unique_ptr<char[]>> own;
                std::size_t at = 0;
                for (std::size_t i = 0; i < slots; ++i) {
                    values[i] = std::string_view(buffer.get() + at, lengths[i]);
                    at += lengths[i];
                    if (place == ValuePlace::Elsewhere && lengths[i] > 0) {
                        own.push_back(std::make_unique<char[]>(lengths[i]));
                        std::copy(values[i].begin(), values[i].end(), own.back().get());
                        values[i] = std::string_view(own.back().get(), lengths[i]);
                    }
                }
                // An empty value may have no storage at all.
                if (place != ValuePlace::InSource && lengths.front() == 0)
                    values.front() = {};
                std::vector<std::uint64_t> expectedCuts(slots, 0);
                const std::string expected = storedSlotBySlot(layout, values, expectedCuts);
                ASSERT_EQ(expected.size(), layout.recordBytes());

                // Whatever the bytes after the record hold, the record's bytes are the same, with
                // every kernel.
                for (auto [kernel, fill] : storeRuns()) {
                    SCOPED_TRACE(
                        kernel == StoreKernel::Chunks16 ? "16-byte chunks" : "32-byte chunks");
                    const RecordStore store(layout, kernel);
                    std::vector<std::uint8_t> out(
                        layout.recordBytes() + LineWriter::RecordSlack, fill);
                    std::vector<std::uint64_t> cuts(slots, 0);
                    EXPECT_EQ(
                        store.put(out.data(), layout, values, cuts, source), layout.recordBytes());
                    EXPECT_EQ(std::string(out.begin(),
                                  out.begin() + static_cast<std::ptrdiff_t>(layout.recordBytes())),
                        expected);
                    EXPECT_EQ(cuts, expectedCuts);
                    // Values that all lie within the source (as a scanner's views do) need no
                    // check against it, and give the same.
                    if (std::all_of(values.begin(), values.end(), [&](std::string_view value) {
                            return value.data() >= source.data()
                                && value.data() + value.size() <= source.data() + source.size();
                        })) {
                        std::vector<std::uint8_t> again(
                            layout.recordBytes() + LineWriter::RecordSlack, fill);
                        std::vector<std::uint64_t> storeCuts(slots, 0);
                        EXPECT_EQ(store.putContained(
                                      again.data(), layout, values.data(), storeCuts.data()),
                            layout.recordBytes());
                        EXPECT_EQ(
                            std::string(again.begin(),
                                again.begin() + static_cast<std::ptrdiff_t>(layout.recordBytes())),
                            expected);
                        EXPECT_EQ(storeCuts, expectedCuts);
                    }
                }
            }
        }
    }
}

TEST(LineWriterRecord, RecordsStoredOneAfterAnotherKeepEachOthersBytes)
{
    // Each record's slack is the next record's start: the second store writes nothing before
    // its own start, the first leaves nothing the second depends on.
    for (const auto& [name, layout] : storeLayouts()) {
        SCOPED_TRACE(name);
        const std::size_t slots = layout.slotCount();
        std::string text(4096, 'x');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        std::vector<std::string_view> first(slots), second(slots);
        for (std::size_t i = 0; i < slots; ++i) {
            first[i] = std::string_view(text).substr(i * 7 % 100, layout.width(i) + i % 2);
            second[i] = std::string_view(text).substr(i * 13 % 100, i % 3 == 0 ? 0 : 3);
        }
        std::span<const char> source(text.data(), text.size() - LineWriter::ValueSlack);
        std::vector<std::uint64_t> expectedCuts(slots, 0);
        std::string expected = storedSlotBySlot(layout, first, expectedCuts);
        expected += storedSlotBySlot(layout, second, expectedCuts);
        for (auto [kernel, fill] : storeRuns()) {
            std::vector<std::uint64_t> cuts(slots, 0);
            std::vector<std::uint8_t> out(2 * layout.recordBytes() + LineWriter::RecordSlack, fill);
            const RecordStore store(layout, kernel);
            std::size_t bytes = store.put(out.data(), layout, first, cuts, source);
            bytes += store.put(out.data() + bytes, layout, second, cuts, source);
            EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bytes)),
                expected);
            EXPECT_EQ(cuts, expectedCuts);
        }
    }
}

TEST_F(LineWriterFixture, SlotsPutIntoTheBlockOrPrintedGiveTheSlotRulesBytesAtEveryBlockPosition)
{
    // Records stored as the record loop stores them: the slots that fit into the block in
    // progress at once, the one that does not by its print statement, the rest into the next
    // block; every record starts at another place in a block.
    int number = 2;
    for (const auto& [name, layout] : storeLayouts()) {
        if (layout.recordBytes() > 4096)
            continue;
        SCOPED_TRACE(name);
        const std::string file = "OUT" + std::to_string(number) + ".DAT";
        m_runtime.channels().openChannel(file, ChannelMode::Output, -1, number);
        Channel& channel = m_runtime.channels().openedChannel(number);
        const std::size_t slots = layout.slotCount();
        // Exactly its bytes, nothing readable after them.
        std::vector<char> text(1024);
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('A' + i % 26);
        const std::string_view textView(text.data(), text.size());
        std::vector<std::uint64_t> cuts(slots, 0), expectedCuts(slots, 0);
        std::string expected;
        std::vector<std::string_view> values(slots);
        for (std::size_t record = 0; record < 40; ++record) {
            for (std::size_t i = 0; i < slots; ++i) {
                std::size_t length
                    = std::min<std::size_t>(valueLengths(layout.width(i))[(record + i) % 6], 700);
                // The last value of each record ends closer to the source's last byte, up to
                // ending at it.
                std::size_t start = i + 1 == slots ? text.size() - length - (39 - record)
                                                   : (record * 31 + i) % 200;
                values[i] = textView.substr(start, length);
            }
            expected += storedSlotBySlot(layout, values, expectedCuts);
            // The values' source is the whole text, with no slack after it.
            std::size_t slot = m_writer.putSlots(channel, layout, values, 0, cuts, text);
            while (slot < slots) {
                FixedField stored(layout.slot(slot));
                cuts[slot] += stored.store(values[slot]);
                m_writer.putSlot(channel, layout, slot, stored.bytes());
                slot = m_writer.putSlots(channel, layout, values, slot + 1, cuts, text);
            }
        }
        m_runtime.channels().closeAll();
        EXPECT_EQ(m_directory.read(file), expected);
        EXPECT_EQ(cuts, expectedCuts);
        ++number;
    }
}

} // namespace
} // namespace tidemark
