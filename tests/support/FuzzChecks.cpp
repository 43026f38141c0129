/*
 * Checks the field reader, the conversion, the record loop and the path builder on arbitrary
 * bytes, and answers with an empty string or a text that names a mismatch. In the three checks on
 * file data the first byte picks the read sizes, and in the record check the layout too; the rest
 * is the input file. A plain byte-by-byte model computes the expected fields and output. Each run
 * gets an in-memory runtime of its own, and its result is held against the model and against runs
 * with other splits of the host reads.
 */
#include "support/FuzzChecks.h"

#include "conversion/BasicRecordScanner.h"
#include "conversion/ConversionDriver.h"
#include "conversion/DelimitedReader.h"
#include "conversion/FieldLayout.h"
#include "conversion/RecordLoop.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryHostFiles.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/DosPath.h"
#include "support/MemoryRuntime.h"
#include "support/ScanKernels.h"
#include "text/ValueExtractor.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tidemark::test {

namespace {

constexpr const char* InputPath = "/mem/IN.CSV";
constexpr const char* OutputPath = "/mem/OUT.DAT";

// The values run on across records without a break: with eight slots, the second record begins at
// index 8. A field that fails adds no value, so the size also tells where reading stopped.
struct Fields {
    std::vector<std::string> values;
    int error = 0;
    // The line on which the field that failed begins.
    std::uint64_t errorLine = 0;

    // The error line stays out because readAllFields has no line to give and leaves it 0;
    // checkRecordPaths compares it with the loop's position instead.
    bool operator==(const Fields& other) const
    {
        return values == other.values && error == other.error;
    }
};

// The line of each byte as a plain count: a line ends at every LF and at every CR that no LF
// follows.
std::uint64_t lineOf(std::string_view data, std::size_t position)
{
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < position; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// The three ways of splitting the host reads: whole 512-byte blocks, single bytes, and sizes
// from 1 to 700 drawn from the first input byte.
std::vector<std::vector<std::size_t>> chunkPlans(std::uint8_t seed)
{
    std::vector<std::size_t> varying;
    // The sizes depend on the seed alone, so a failing input fails again the same way. They come
    // from the upper half of the state, as the low bits of such a generator repeat after few
    // steps. Seed 0 starts at state 1; the next state shifted down is 16838, and 16838 % 700 + 1
    // gives a first read of 39 bytes.
    std::uint32_t state = seed * 2654435761U + 1;
    for (int i = 0; i < 16; ++i) {
        state = state * 1103515245U + 12345U;
        varying.push_back(1 + (state >> 16) % 700);
    }
    return {{512}, {1}, varying};
}

// The scan done the plain way, one byte at a time over the data as a whole, then the value
// taken out by extractValue.
Fields modelFields(std::string_view data, std::size_t slots = FieldLayout::SlotCount)
{
    data = data.substr(0, std::min(data.size(), data.find('\x1A')));
    std::size_t position = 0;
    // At the end this gives -1 and leaves position alone, so a byte may be put back with
    // --position only after a check that it is not negative.
    auto next = [&]() -> int {
        return position < data.size() ? static_cast<std::uint8_t>(data[position++]) : -1;
    };
    Fields fields;
    // The first line end where a field may end decides: CR, the old rules; LF, every such LF
    // that follows no CR is read as CR LF.
    enum class Style { Undecided, Dos, Linux } style = Style::Undecided;
    // A record begins only while bytes remain, so empty data gives no values and no error. Once
    // begun it needs all its slots: a lone blank after the last line end starts a record and ends
    // in ErrInputPastEnd.
    while (position < data.size()) {
        for (std::size_t slot = 0; slot < slots; ++slot) {
            std::size_t fieldStart = position;
            int byte = next();
            while (byte == ' ')
                byte = next();
            if (byte < 0) {
                fields.error = ErrInputPastEnd;
                fields.errorLine = lineOf(data, fieldStart);
                return fields;
            }
            std::string text;
            bool lineEnd = false;
            bool delimiterDone = false;
            if (byte == '"') {
                // The opening quote stays in the text that extractValue gets and counts toward
                // MaxFieldText. Up to the closing quote or the end of the data, commas and line
                // ends are plain text and only 00h is dropped.
                text += '"';
                for (byte = next(); byte >= 0 && byte != '"'; byte = next()) {
                    if (byte != 0)
                        text += static_cast<char>(byte);
                }
            } else {
                // The byte to judge has already been read, so the delimiter tests come before it
                // is stored, and a field that starts with a comma is empty. The loop ends with
                // lineEnd or delimiterDone set, which keeps the step for quoted fields below from
                // running.
                for (;;) {
                    if (byte == '\r') {
                        if (style == Style::Undecided)
                            style = Style::Dos;
                        lineEnd = true;
                        break;
                    }
                    if (byte == ',') {
                        delimiterDone = true;
                        break;
                    }
                    // An LF ends the field unless a CR came first and decided for the old rules.
                    // It also settles the convention for the records that follow, which a later CR
                    // no longer changes.
                    if (byte == '\n' && style != Style::Dos) {
                        style = Style::Linux;
                        delimiterDone = true;
                        break;
                    }
                    // Under the old rules a run of LFs inside a field disappears together with one
                    // CR after it: a, LF, CR, b gives ab. The byte that follows is not stored here
                    // but goes back to the top, since it may be a delimiter itself.
                    if (byte == '\n') {
                        do
                            byte = next();
                        while (byte == '\n');
                        if (byte == '\r')
                            byte = next();
                        if (byte < 0) {
                            delimiterDone = true;
                            break;
                        }
                        continue;
                    }
                    if (byte != 0)
                        text += static_cast<char>(byte);
                    byte = next();
                    if (byte < 0) {
                        delimiterDone = true;
                        break;
                    }
                }
            }
            // Only a quoted field gets here with neither flag set. Blanks after the closing quote
            // are skipped and one delimiter is consumed; another byte is put back and begins the
            // next field, so "a"b gives two fields. An LF under the old rules is put back as well.
            if (!lineEnd && !delimiterDone) {
                do
                    byte = next();
                while (byte == ' ');
                if (byte == '\r') {
                    if (style == Style::Undecided)
                        style = Style::Dos;
                    lineEnd = true;
                } else if (byte == '\n' && style != Style::Dos) {
                    style = Style::Linux;
                } else if (byte >= 0 && byte != ',') {
                    --position;
                }
            }
            // A CR takes the LF after it along; left in place, that LF would open the next field.
            if (lineEnd) {
                byte = next();
                if (byte >= 0 && byte != '\n')
                    --position;
            }
            if (text.size() > DelimitedReader::MaxFieldText) {
                fields.error = ErrIllegalFunctionCall;
                fields.errorLine = lineOf(data, fieldStart);
                return fields;
            }
            fields.values.emplace_back(extractValue(text, 0).value);
        }
    }
    return fields;
}

// The slots of each whole record of `values`, as the output file holds them: each value cut to
// its slot's width, placed by its alignment with its pad, and the line end after every slot or
// after each record.
std::string modelOutput(
    const std::vector<std::string>& values, const RecordLayout& layout = RecordLayout())
{
    const std::string lineEnd = layout.lineEnd() == LineEnd::CrLf ? "\r\n"
        : layout.lineEnd() == LineEnd::Lf                         ? "\n"
                                                                  : "";
    std::string out;
    std::size_t slots = layout.slotCount();
    // A last record that lacks fields is left out: 11 values with eight slots give one record.
    for (std::size_t i = 0; i + slots <= values.size(); i += slots) {
        for (std::size_t slot = 0; slot < slots; ++slot) {
            const Slot& shape = layout.slot(slot);
            std::string value = values[i + slot].substr(0, shape.width);
            std::string padding(shape.width - value.size(), shape.pad);
            // A value 7 in a slot three wide and padded with 0 becomes 700 when left-aligned and
            // 007 when right-aligned.
            out += shape.align == SlotAlign::Left ? value + padding : padding + value;
            if (layout.lines() == LineShape::Field)
                out += lineEnd;
        }
        if (layout.lines() == LineShape::Record)
            out += lineEnd;
    }
    return out;
}

struct ReaderRun {
    Fields fields;
    std::string failure;
};

ReaderRun readAllFields(std::string_view data, std::vector<std::size_t> chunks)
{
    MemoryRuntime memory(InputPath, data, std::move(chunks));
    MemoryHostFiles& files = memory.files;
    Runtime& runtime = memory.runtime;
    runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
    DelimitedReader reader(runtime);
    ReaderRun run;
    try {
        // The reader is asked for the end before every record, never within one. A value is kept
        // only after readField has returned, so the failing field leaves none, as in the model.
        while (!reader.atEnd(1)) {
            reader.beginRead(1);
            for (int slot = 0; slot < 8; ++slot) {
                std::string value;
                reader.readField(value);
                run.fields.values.push_back(std::move(value));
            }
            reader.endRead();
        }
    } catch (const RuntimeError& error) {
        run.fields.error = error.code();
    }
    for (const std::string& value : run.fields.values) {
        if (value.size() > DelimitedReader::MaxFieldText)
            run.failure = "a value longer than 32,766 bytes";
        else if (value.find('\0') != std::string::npos)
            run.failure = "a value holding 00h";
    }
    if (run.fields.error != 0 && run.fields.error != ErrInputPastEnd
        && run.fields.error != ErrIllegalFunctionCall)
        run.failure = "the reader stopped with error " + std::to_string(run.fields.error);
    // A field that is too long can stop the reader with data left, so the tests of the ended state
    // apply to the other outcomes only.
    if (run.fields.error != ErrIllegalFunctionCall) {
        // The data has ended: it stays ended, without another host read.
        Channel* channel = runtime.channels().findChannel(1);
        for (int i = 0; i < 3; ++i) {
            if (channel->readByte() != Channel::EndOfData)
                run.failure = "a byte read after the end of the data";
        }
        if (!reader.atEnd(1))
            run.failure = "atEnd is false after the end of the data";
    }
    if (files.readsAfterEnd() != 0)
        run.failure = "a host read after a read gave the end of the file";
    // A read may start at or before the 1Ah, since the block that holds it has to be fetched: with
    // 1Ah at offset 600 a read from 512 passes and one from 1024 does not.
    if (std::size_t eof = data.find('\x1A');
        eof != std::string_view::npos && files.lastReadStart() > static_cast<long>(eof))
        run.failure = "a host read past the 1Ah that ends the data";
    runtime.channels().closeAll();
    return run;
}

struct ConversionRun {
    int status = -1;
    std::string output;
    bool outputExists = false;
    std::string console;

    bool operator==(const ConversionRun&) const = default;
};

ConversionRun convert(std::string_view data, std::vector<std::size_t> chunks)
{
    // The scripted input answers the two questions, each answer ended by a CR. The second has no
    // extension, and the result is looked up as OUT.DAT.
    MemoryRuntime memory(InputPath, data, std::move(chunks), "IN.CSV\rOUT\r");
    MemoryStandardStreams& streams = memory.streams;
    MemoryHostFiles& files = memory.files;
    Runtime& runtime = memory.runtime;
    ConversionDriver driver(runtime);
    ConversionRun run;
    run.status = runProgram(runtime, [&] { driver.run(); });
    std::optional<std::string> output = files.file(OutputPath);
    run.outputExists = output.has_value();
    run.output = output.value_or("");
    run.console = streams.output();
    return run;
}

std::string checkOutputShape(const ConversionRun& run)
{
    if (run.status != 0 && run.status != ErrInputPastEnd && run.status != ErrIllegalFunctionCall
        && run.status != ErrOutOfStringSpace)
        return "the conversion ended with status " + std::to_string(run.status);
    // A run that ends in an error must still leave whole records. The 171 bytes are the eight slot
    // widths, 155 in sum, and eight CR LF pairs.
    if (run.output.size() % FieldLayout::RecordBytes != 0)
        return "an output of " + std::to_string(run.output.size()) + " bytes, not 171 a record";
    // Where the CR of each line stands in a record: the first slot is 25 wide, the second starts
    // at 27 and is 15 wide, which gives 42. The numbers are not derived from FieldLayout::Widths,
    // so a changed width needs a change here.
    static constexpr std::size_t LineEnds[] = {25, 42, 52, 74, 91, 95, 117, 169};
    for (std::size_t record = 0; record < run.output.size(); record += FieldLayout::RecordBytes) {
        for (std::size_t offset : LineEnds) {
            if (run.output.compare(record + offset, 2, "\r\n") != 0)
                return "no CR LF at offset " + std::to_string(offset) + " of the record at "
                    + std::to_string(record);
        }
    }
    return {};
}

std::string roundTrip(std::string_view data)
{
    // The three bytes left out are those that a quoted field cannot carry: 00h is dropped, 1Ah
    // ends the data and a quote closes the field. Commas, CR and LF stay, so the quotes have
    // something to protect.
    std::string clean;
    for (char c : data) {
        if (c != '\0' && c != '\x1A' && c != '"')
            clean += c;
    }
    std::vector<std::string> values;
    std::string input;
    for (std::size_t slot = 0; slot < 8; ++slot) {
        // Cuts the bytes into eight adjoining slices that differ by at most one byte: 20 bytes
        // give 2, 3, 2, 3, 2, 3, 2, 3. A slice is then held one below MaxFieldText because the
        // opening quote counts too.
        std::size_t begin = clean.size() * slot / 8;
        std::size_t end = clean.size() * (slot + 1) / 8;
        values.push_back(
            clean.substr(begin, std::min(end - begin, DelimitedReader::MaxFieldText - 1)));
        input += (slot == 0 ? "\"" : ",\"") + values.back() + "\"";
    }
    input += "\r\n";
    ConversionRun run = convert(input, {});
    if (run.status != 0)
        return "the round trip ended with status " + std::to_string(run.status);
    if (run.output != modelOutput(values))
        return "the round trip did not give back the eight quoted values";
    return {};
}

} // namespace

std::string checkFieldReader(std::span<const std::uint8_t> input)
{
    // The first byte is the seed, so empty input has nothing to check; a single byte means an
    // empty file.
    if (input.empty())
        return {};
    std::string_view data(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);
    Fields model = modelFields(data);
    for (const auto& plan : chunkPlans(input[0])) {
        ReaderRun run = readAllFields(data, plan);
        if (!run.failure.empty())
            return run.failure + " (reads of " + std::to_string(plan.front()) + " first)";
        if (run.fields != model)
            return "fields differ from the byte-by-byte model (reads of "
                + std::to_string(plan.front()) + " first)";
    }
    return {};
}

std::string checkConversion(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return {};
    std::string_view data(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);
    std::vector<std::vector<std::size_t>> plans = chunkPlans(input[0]);
    ConversionRun first = convert(data, plans.front());
    if (std::string failure = checkOutputShape(first); !failure.empty())
        return failure;
    Fields model = modelFields(data);
    // The model keeps the values read before a failing field, so the whole records before an error
    // are expected in the output as well. One run against the model is enough, because the loop
    // below holds the other splits to the same result.
    if (first.output != modelOutput(model.values))
        return "the output differs from the model's records";
    if (first.status != model.error)
        return "status " + std::to_string(first.status) + " where the model gives "
            + std::to_string(model.error);
    for (std::size_t i = 1; i < plans.size(); ++i) {
        if (!(convert(data, plans[i]) == first))
            return "the result depends on how the host splits the reads";
    }
    return roundTrip(data);
}

namespace {

struct LoopRun {
    std::string output;
    int error = 0;
    RecordPosition position;
    std::uint64_t recordsWritten = 0;

    bool operator==(const LoopRun& other) const
    {
        return output == other.output && error == other.error
            && position.line == other.position.line && position.record == other.position.record
            && position.field == other.position.field && recordsWritten == other.recordsWritten;
    }
};

LoopRun runRecordLoop(std::string_view data, const RecordLayout& layout, ReadPath path,
    std::vector<std::size_t> chunks, const RecordScanner& scanner = DelimitedReader::basicScanner())
{
    MemoryRuntime memory(InputPath, data, std::move(chunks));
    MemoryHostFiles& files = memory.files;
    Runtime& runtime = memory.runtime;
    runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
    runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
    RecordLoop loop(runtime, layout, 1, 2, path, scanner);
    LoopRun run;
    try {
        loop.run();
    } catch (const RuntimeError& error) {
        run.error = error.code();
    }
    // Position and count are taken as the loop left them, on success and after an error alike. The
    // file is read only once the channels are closed, so that the comparison sees the finished
    // output.
    run.position = loop.position();
    run.recordsWritten = loop.recordsWritten();
    runtime.abandonStatement();
    runtime.channels().closeAll();
    run.output = files.file(OutputPath).value_or("");
    return run;
}

// A scanner of every kernel that this processor runs; the scalar one first.
std::vector<BasicRecordScanner> scannersHere()
{
    std::vector<BasicRecordScanner> scanners;
    for (ScanKernel kernel : kernelsHere())
        scanners.emplace_back(kernel);
    return scanners;
}

// Every kernel over the data as one window, from each line end convention, against the scalar
// kernel: the same answer, values, bytes, lines and convention.
std::string compareScanners(std::string_view data, std::size_t fields)
{
    std::vector<BasicRecordScanner> scanners = scannersHere();
    // The record store reads the values in chunks unchecked: they must be runs of the window.
    auto outside = [data](const std::vector<std::string_view>& values, std::size_t whole) {
        return std::any_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(whole),
            [data](std::string_view value) {
                // An empty value must point into the window too, where the position just past its
                // last byte is allowed.
                return value.data() < data.data()
                    || value.data() + value.size() > data.data() + data.size();
            });
    };
    for (LineEnds convention : {LineEnds::Undecided, LineEnds::Dos, LineEnds::Linux}) {
        std::vector<std::string_view> reference(fields);
        ScannedRecord expected;
        ScanResult result = scanners.front().scan(data, convention, reference, expected);
        // A scan that gives up may still have completed some fields; only that many entries are
        // compared, as the later ones may be unset views.
        std::size_t whole = result == ScanResult::Record ? fields : expected.fields;
        if (outside(reference, whole))
            return "the scalar scanner gives a value that is not a run of the window";
        for (std::size_t i = 1; i < scanners.size(); ++i) {
            std::vector<std::string_view> values(fields);
            ScannedRecord record;
            std::string by = "the " + kernelName(scanners[i].kernel()) + " scanner";
            if (scanners[i].scan(data, convention, values, record) != result)
                return by + " gives up where the scalar one does not, or the other way";
            if (record.fields != expected.fields
                || !std::equal(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(whole),
                    reference.begin()))
                return by + " gives other values than the scalar one";
            if (outside(values, whole))
                return by + " gives a value that is not a run of the window";
            if (whole > 0
                && (record.consumed != expected.consumed || record.lineEnds != expected.lineEnds
                    || record.lineEndFields != expected.lineEndFields
                    || record.endsAtLineEnd != expected.endsAtLineEnd
                    || record.convention != expected.convention))
                return by + " tells other bytes, lines or line ends than the scalar one";
        }
    }
    return {};
}

// The layouts the record check tries, picked by the first input byte: the eight slots, one
// slot, a few small ones, and 10,000 slots of which most are one byte wide; each in the
// dialogue's shape, or with every other slot right-aligned, some padded with zeros, on lines of
// a field or of a record, with every line end.
RecordLayout recordLayout(std::uint8_t seed)
{
    std::vector<long> widths;
    switch (seed % 5) {
    case 1:
        widths = {1};
        break;
    case 2:
        widths = {3, 1, 2};
        break;
    case 3:
        widths = {10, 5};
        break;
    case 4:
        widths.assign(RecordLayout::MaxSlots, 1);
        widths.front() = 40;
        widths.back() = 9;
        break;
    default:
        widths.assign(FieldLayout::Widths.begin(), FieldLayout::Widths.end());
        break;
    }
    RecordLayout plain = *RecordLayout::fromWidths(widths);
    // Seeds 0 to 34 go once through the 35 pairs of widths and shape, and shapes 1 to 6 join each
    // line shape with each line end once. Seed 8, for example, has widths 10 and 5 and shape 1:
    // the second slot is right-aligned and padded with zeros, and one LF ends the record, 16 bytes
    // in all.
    std::size_t shape = seed / 5 % 7;
    if (shape == 0)
        return plain;
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < plain.slotCount(); ++i) {
        Slot slot = plain.slot(i);
        slot.align = i % 2 == shape % 2 ? SlotAlign::Right : SlotAlign::Left;
        slot.pad = i % 3 == 1 ? '0' : ' ';
        slots.push_back(slot);
    }
    constexpr LineEnd Ends[] = {LineEnd::CrLf, LineEnd::Lf, LineEnd::None};
    return RecordLayout::fromSlots(std::move(slots))
        ->withShape(shape <= 3 ? LineShape::Record : LineShape::Field, Ends[shape % 3]);
}

} // namespace

std::string checkRecordPaths(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return {};
    std::string_view data(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);
    RecordLayout layout = recordLayout(input[0]);
    if (std::string failure = compareScanners(data, layout.slotCount()); !failure.empty())
        return failure;
    Fields model = modelFields(data, layout.slotCount());
    std::string expected = modelOutput(model.values, layout);
    for (const auto& plan : chunkPlans(input[0])) {
        std::string reads = " (reads of " + std::to_string(plan.front()) + " first, "
            + std::to_string(layout.slotCount()) + " slots)";
        // The general path is the reference for output, error and position, and the fast path must
        // match it with every scanner under the same split. Testing the general run against the
        // model afterwards then covers them all.
        LoopRun general = runRecordLoop(data, layout, ReadPath::GeneralOnly, plan);
        for (const BasicRecordScanner& scanner : scannersHere()) {
            LoopRun fast = runRecordLoop(data, layout, ReadPath::Fast, plan, scanner);
            if (fast == general)
                continue;
            std::string by = " by the " + kernelName(scanner.kernel()) + " scanner";
            if (fast.output != general.output)
                return "the fast path writes other bytes than the general path" + by + reads;
            if (fast.error != general.error)
                return "the fast path ends with error " + std::to_string(fast.error)
                    + " where the general path gives " + std::to_string(general.error) + by + reads;
            // Output and error agree here, so the position or the count of written records
            // differs.
            return "the fast path gives another position than the general path" + by + reads;
        }
        if (general.output != expected)
            return "the output differs from the model's records" + reads;
        if (general.error != model.error)
            return "error " + std::to_string(general.error) + " where the model gives "
                + std::to_string(model.error) + reads;
        if (model.error != 0) {
            std::size_t read = model.values.size();
            if (general.position.line != model.errorLine)
                return "the failing field is placed on line "
                    + std::to_string(general.position.line) + " where the model gives "
                    + std::to_string(model.errorLine) + reads;
            // The number of values read places the failure: with eight slots, 11 values mean that
            // field 4 of record 2 failed.
            if (general.position.record != read / layout.slotCount() + 1
                || general.position.field != read % layout.slotCount() + 1)
                return "the failing field is placed at another record or field" + reads;
        }
    }
    return {};
}

namespace {

// What a built path may hold: the shape that every later step (the host names, the device names,
// the same-file check) takes for granted.
std::string checkBuiltPath(std::string_view path)
{
    if (path.size() > DosPath::MaxLength)
        return "a path longer than 129 characters";
    if (path.size() < 3 || path.substr(0, 2) != "C:" || (path[2] != '\\' && path[2] != '/'))
        return "a path that does not start with C: and a separator";
    constexpr std::string_view Refused = "\"+,:;<=>[]|";
    for (char c : path.substr(2)) {
        if (c >= 'a' && c <= 'z')
            return "a lower-case letter in the path";
        // The colon is refused too, which is why the search starts behind the drive. The cast
        // keeps bytes from 80h up from turning negative and passing for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || Refused.find(c) != std::string_view::npos)
            return "a refused byte after C:";
    }
    std::string_view rest = path.substr(3);
    for (;;) {
        // The last component has no separator behind it and is tested before the loop returns.
        // Empty components pass, so C: with a lone separator is accepted.
        std::size_t end = rest.find_first_of("\\/");
        std::string_view component = rest.substr(0, end);
        if (component == "." || component == "..")
            return "a . or .. component in the path";
        if (end == std::string_view::npos)
            return {};
        rest.remove_prefix(end + 1);
    }
}

} // namespace

std::string checkPathBuilder(std::span<const std::uint8_t> input)
{
    std::string_view name(reinterpret_cast<const char*>(input.data()), input.size());
    DosPath built;
    try {
        built = buildPath(name);
    } catch (const RuntimeError& error) {
        // A name may be refused with one of these three errors; the check then passes, as there is
        // no path to test.
        if (error.code() != ErrBadFileNameOrNumber && error.code() != ErrBadFileName
            && error.code() != ErrDeviceUnavailable)
            return "the builder raised error " + std::to_string(error.code());
        return {};
    }
    if (std::string failure = checkBuiltPath(built.path); !failure.empty())
        return failure;
    try {
        // A built path has to be a fixed point: building it again must raise no error and change
        // nothing. The wildcard mark may get lost on the second pass but must not appear there.
        DosPath again = buildPath(built.path);
        if (again.path != built.path)
            return "building the built path gives another path";
        // A wildcard in the characters that the cut dropped marks only the typed name.
        if (again.lastComponentIsWildcard && !built.lastComponentIsWildcard)
            return "building the built path finds a wildcard the name did not have";
    } catch (const RuntimeError& error) {
        return "building the built path raises error " + std::to_string(error.code());
    }
    return {};
}

} // namespace tidemark::test
