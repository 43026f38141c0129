#include "support/RoundTripFuzzCheck.h"

#include "conversion/RecordLayout.h"
#include "conversion/RecordLoop.h"
#include "conversion/ReverseLoop.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryHostFiles.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "support/MemoryRuntime.h"
#include "text/Transcoder.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tidemark::test {

namespace {

constexpr const char* InputPath = "/mem/IN.TXT";
constexpr const char* OutputPath = "/mem/OUT.TXT";

// The layouts tried, picked by the first input byte: both shapes, every line end, both
// alignments, pads other than the blank, one slot and the dialogue's eight.
RecordLayout pickLayout(std::uint8_t seed)
{
    auto slots = [](std::vector<Slot> list, LineShape lines, LineEnd end) {
        return RecordLayout::fromSlots(std::move(list))->withShape(lines, end);
    };
    switch (seed % 6) {
    case 0:
        return slots({{"", 3}}, LineShape::Field, LineEnd::CrLf);
    case 1:
        return slots({{"", 2}, {"", 4}}, LineShape::Record, LineEnd::Lf);
    case 2:
        return slots({{"", 1}, {"", 1}, {"", 3}}, LineShape::Field, LineEnd::None);
    case 3:
        return slots({{"", 5}, {"", 2, SlotAlign::Right, '0'}}, LineShape::Record, LineEnd::CrLf);
    case 4:
        return slots({{"", 4, SlotAlign::Left, '*'}, {"", 4, SlotAlign::Right, ' '}},
            LineShape::Field, LineEnd::Lf);
    default:
        return RecordLayout();
    }
}

std::vector<std::vector<std::size_t>> readPlans(std::uint8_t seed)
{
    std::vector<std::size_t> varying;
    std::uint32_t state = seed * 2654435761U + 7;
    for (int i = 0; i < 16; ++i) {
        state = state * 1103515245U + 12345U;
        varying.push_back(1 + (state >> 16) % 300);
    }
    return {{65536}, {1}, varying};
}

// The model: the rules of RFC 4180 as the common readers take them, walked over the whole text.
// A row is fields separated by commas and ended by CR LF, LF, CR or the end of the text; a line
// with nothing on it is no row. A field that begins with a quote runs to the quote that no
// second quote follows, a doubled quote standing for one; what comes after that quote up to the
// next comma or line end is added as it stands; a quote never closed ends at the end of the
// text. Any other field runs to the next comma or line end, quotes and all.
struct ModelRow {
    std::vector<std::string> values;
    std::uint64_t line = 1;
};

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The line of a byte: 1 and one more after every LF and every CR that no LF follows.
std::uint64_t lineOf(std::string_view text, std::size_t position)
{
    std::uint64_t line = 1;
    for (std::size_t k = 0; k < position; ++k) {
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n')))
            ++line;
    }
    return line;
}

std::vector<ModelRow> modelRows(std::string_view text)
{
    std::vector<ModelRow> rows;
    std::size_t i = 0;
    auto skipLineEnd = [&] {
        // CR LF is one line end; so is a CR alone or an LF alone.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++i;
    };
    while (i < text.size()) {
        if (isLineEnd(text[i])) {
            skipLineEnd();
            continue;
        }
        ModelRow row;
        row.line = lineOf(text, i);
        for (;;) {
            std::string value;
            if (i < text.size() && text[i] == '"') {
                ++i;
                for (;;) {
                    std::size_t close = text.find('"', i);
                    if (close == std::string_view::npos) {
                        value += text.substr(i);
                        i = text.size();
                        break;
                    }
                    value += text.substr(i, close - i);
                    i = close + 1;
                    if (i < text.size() && text[i] == '"') {
                        value += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            std::size_t end = i;
            while (end < text.size() && text[end] != ',' && !isLineEnd(text[end]))
                ++end;
            value += text.substr(i, end - i);
            i = end;
            row.values.push_back(std::move(value));
            if (i < text.size() && text[i] == ',') {
                ++i;
                if (i == text.size()) {
                    row.values.emplace_back();
                    break;
                }
                continue;
            }
            break;
        }
        if (i < text.size())
            skipLineEnd();
        rows.push_back(std::move(row));
    }
    return rows;
}

// A value stored into a slot by the layout's rule: cut on the right, padded away from its side.
std::string storeModel(const Slot& slot, std::string_view value)
{
    std::string kept(value.substr(0, std::min<std::size_t>(value.size(), slot.width)));
    std::string pads(slot.width - kept.size(), slot.pad);
    return slot.align == SlotAlign::Left ? kept + pads : pads + kept;
}

std::string lineEndOf(const RecordLayout& layout)
{
    switch (layout.lineEnd()) {
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::None:
        break;
    }
    return "";
}

std::string modelRecord(const RecordLayout& layout, const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t s = 0; s < layout.slotCount(); ++s) {
        out += storeModel(layout.slot(s), values[s]);
        if (layout.lines() == LineShape::Field)
            out += lineEndOf(layout);
    }
    if (layout.lines() == LineShape::Record)
        out += lineEndOf(layout);
    return out;
}

struct Run {
    std::string output;
    int error = 0;
    RecordPosition position;

    bool operator==(const Run& other) const
    {
        return output == other.output && error == other.error
            && position.line == other.position.line && position.record == other.position.record
            && position.field == other.position.field;
    }
};

Run runForward(std::string_view data, const RecordLayout& layout, bool csv, ReadPath path,
    std::vector<std::size_t> chunks, Transcoder* transcoder = nullptr)
{
    MemoryRuntime memory(InputPath, data, std::move(chunks));
    Runtime& runtime = memory.runtime;
    runtime.channels().openChannel("IN.TXT", ChannelMode::Input, -1, 1);
    runtime.channels().openChannel("OUT.TXT", ChannelMode::Output, -1, 2);
    if (csv)
        runtime.channels().findChannel(1)->readEveryByte();
    RecordLoop loop(runtime, layout, 1, 2, path);
    loop.setCsv(csv);
    loop.setTranscoder(transcoder);
    Run run;
    try {
        loop.run();
    } catch (const RuntimeError& error) {
        run.error = error.code();
    }
    run.position = loop.position();
    runtime.abandonStatement();
    runtime.channels().closeAll();
    run.output = memory.files.file(OutputPath).value_or("");
    return run;
}

Run runReverse(std::string_view data, const RecordLayout& layout)
{
    MemoryRuntime memory(InputPath, data, {4096});
    Runtime& runtime = memory.runtime;
    runtime.channels().openChannel("IN.TXT", ChannelMode::Input, -1, 1);
    runtime.channels().openChannel("OUT.TXT", ChannelMode::Output, -1, 2);
    runtime.channels().findChannel(1)->readEveryByte();
    ReverseLoop loop(runtime, layout, nullptr, false, 1, 2);
    Run run;
    try {
        loop.run();
    } catch (const RuntimeError& error) {
        run.error = error.code();
    }
    runtime.abandonStatement();
    runtime.channels().closeAll();
    run.output = memory.files.file(OutputPath).value_or("");
    return run;
}

} // namespace

std::string checkRoundTrip(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return {};
    std::string_view data(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);
    RecordLayout layout = pickLayout(input[0]);
    const std::size_t slots = layout.slotCount();

    // The model's output and error.
    std::string expected;
    Run model;
    std::uint64_t record = 0;
    for (const ModelRow& row : modelRows(data)) {
        ++record;
        if (row.values.size() != slots) {
            model.error = ErrBadRecordLength;
            model.position.line = row.line;
            model.position.record = record;
            model.position.field = std::min(row.values.size(), slots) + 1;
            break;
        }
        expected += modelRecord(layout, row.values);
    }

    std::string fixed;
    for (const auto& plan : readPlans(input[0])) {
        std::string reads = " (reads of " + std::to_string(plan.front()) + " first, "
            + std::to_string(slots) + " slots)";
        Run fast = runForward(data, layout, true, ReadPath::Fast, plan);
        Run general = runForward(data, layout, true, ReadPath::GeneralOnly, plan);
        if (!(fast == general))
            return "the CSV fast path differs from its general path" + reads;
        if (general.output != expected)
            return "the CSV output differs from the model's records" + reads;
        if (general.error != model.error)
            return "CSV error " + std::to_string(general.error) + " where the model gives "
                + std::to_string(model.error) + reads;
        if (model.error != 0
            && (general.position.line != model.position.line
                || general.position.record != model.position.record
                || general.position.field != model.position.field))
            return "the ragged row is placed at line " + std::to_string(general.position.line)
                + ", record " + std::to_string(general.position.record) + ", field "
                + std::to_string(general.position.field) + " where the model gives line "
                + std::to_string(model.position.line) + ", record "
                + std::to_string(model.position.record) + ", field "
                + std::to_string(model.position.field) + reads;
        fixed = general.output;
    }
    // Through a character set too: ASCII rows may take the fast path, the others the general
    // path, and both give the same bytes, errors and places.
    std::unique_ptr<Transcoder> cp850 = Transcoder::open("CP850");
    Run fast = runForward(data, layout, true, ReadPath::Fast, {65536}, cp850.get());
    Run general = runForward(data, layout, true, ReadPath::GeneralOnly, {65536}, cp850.get());
    if (!(fast == general))
        return "with a character set the CSV fast path differs from its general path";
    if (model.error != 0)
        return {};

    Run back = runReverse(fixed, layout);
    if (back.error != 0)
        return "the reverse conversion of the output ends with error " + std::to_string(back.error);
    Run again = runForward(back.output, layout, true, ReadPath::Fast, {65536});
    if (again.error != 0 || again.output != fixed)
        return "the CSV of the reverse conversion does not give the same fixed-width file";

    // The BASIC rules read the same CSV alike where no value needs what they lack.
    bool plain = fixed.find_first_of(std::string_view("\"\0\x1a", 3)) == std::string::npos;
    if (plain) {
        Run basic = runForward(back.output, layout, false, ReadPath::Fast, {65536});
        if (basic.error != 0 || basic.output != fixed)
            return "the BASIC rules read the reverse conversion's CSV into another file";
    }
    return {};
}

} // namespace tidemark::test
