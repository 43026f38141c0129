#include "conversion/RecordLoop.h"

#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/FileChannel.h"
#include "text/Transcoder.h"

#include <algorithm>

static_assert(tidemark::LineWriter::RecordSlack <= tidemark::FileChannel::Slack
        && tidemark::LineWriter::ValueSlack <= tidemark::FileChannel::Slack,
    "a record store may reach past a value or a record into the buffers' slack only");

namespace tidemark {

namespace {

// A layout with more slots than the dialogue's eight marks every further slot with the calls of
// the eighth: the report's locations exist for the dialogue's slots only.
constexpr std::size_t LastLocatedSlot = SlotReadCalls.size() - 1;

DriverCall readCall(std::size_t slot)
{
    return SlotReadCalls[std::min(slot, LastLocatedSlot)];
}

const SlotWriteCalls& writeCalls(std::size_t slot)
{
    return SlotWrites[std::min(slot, LastLocatedSlot)];
}

// The fields that one scan of the fast path asks for at most, in whole records.
constexpr std::size_t BatchFields = 1024;

// The record size up to which the print step of each byte is kept in a table.
constexpr std::size_t PrintStepTable = 4096;

} // namespace

RecordLoop::RecordLoop(Runtime& runtime, RecordLayout layout, int inputNumber, int outputNumber,
    ReadPath path, const RecordScanner& scanner)
    : m_runtime(runtime)
    , m_layout(std::move(layout))
    , m_store(m_layout)
    , m_valuesInWindow(scanner.viewsIntoWindow())
    , m_inputNumber(inputNumber)
    , m_outputNumber(outputNumber)
    , m_path(path)
    , m_reader(runtime, scanner)
    , m_writer(runtime)
{
    m_slots.reserve(m_layout.slotCount());
    for (std::size_t slot = 0; slot < m_layout.slotCount(); ++slot)
        m_slots.emplace_back(m_layout.slot(slot));
    // Short records are scanned several at a time, so that a scanner that classifies its bytes
    // in blocks does so once for all of them.
    m_batch.resize(std::max<std::size_t>(1, BatchFields / m_layout.slotCount()));
    m_values.resize(m_batch.size() * m_layout.slotCount());
    m_cuts.resize(m_layout.slotCount());
    m_encodedCuts.resize(m_layout.slotCount());
    const std::size_t lineEnd = lineEndText(m_layout.lineEnd()).size();
    std::size_t end = 0;
    for (std::size_t slot = 0; slot < m_layout.slotCount(); ++slot) {
        bool ends = m_layout.lines() == LineShape::Field || slot + 1 == m_layout.slotCount();
        end += m_layout.width(slot) + (ends ? lineEnd : 0);
        m_slotEnds.push_back(end);
    }
    // A record of a few blocks at most has the step of each of its bytes at hand.
    if (m_layout.recordBytes() <= PrintStepTable) {
        m_printSteps.reserve(m_layout.recordBytes());
        for (std::size_t slot = 0; slot < m_slotEnds.size(); ++slot) {
            while (m_printSteps.size() < m_slotEnds[slot])
                m_printSteps.push_back(stepLocation(writeCalls(slot).print));
        }
    }
}

std::uint16_t RecordLoop::printStepAt(std::size_t offset) const
{
    if (offset < m_printSteps.size())
        return m_printSteps[offset];
    const std::size_t slot = static_cast<std::size_t>(
        std::upper_bound(m_slotEnds.begin(), m_slotEnds.end(), offset) - m_slotEnds.begin());
    return stepLocation(writeCalls(slot).print);
}

void RecordLoop::at(DriverCall call) const
{
    m_runtime.setLocation(stepLocation(call));
}

void RecordLoop::run()
{
    // The channels stay open for the whole loop: closing one, or a write that gives one up,
    // raises and ends it. The fast path serves an input channel and an output that takes whole
    // lines.
    Channel* input = m_runtime.channels().findChannel(m_inputNumber);
    Channel* output = m_runtime.channels().findChannel(m_outputNumber);
    // With strict rules the BASIC fast path leaves a record with a cut or one that does not
    // stand alone on its line to the read statement, which raises the error at its field; the
    // CSV rows of strict rules are read by the general path alone.
    const bool fast = m_path == ReadPath::Fast && !m_transcoder && input && output
        && input->mode() == ChannelMode::Input;
    if (m_csv) {
        if (!input)
            raiseError(ErrBadFileNameOrNumber);
        // A row of ASCII values is its own conversion where the character set keeps ASCII.
        bool fastCsv = (fast && !m_strict)
            || (m_transcoder && m_transcoder->keepsAscii() && m_path == ReadPath::Fast && !m_strict
                && output && input->mode() == ChannelMode::Input);
        runCsv(*input, output, fastCsv);
        return;
    }
    // With a character set that keeps ASCII, a record of ASCII values is its own conversion:
    // the fast path takes those records and leaves the others to the read statement.
    const bool fastBasic = fast
        || (m_transcoder && m_transcoder->keepsAscii() && m_path == ReadPath::Fast && input
            && output && input->mode() == ChannelMode::Input);
    for (;;) {
        // A stop asked for by a signal ends the program here, between two whole records.
        m_runtime.checkStopRequest();
        at(DriverCall::AtEnd);
        if (fastBasic && fastRecord(*input, *output))
            continue;
        if (m_reader.atEnd(m_inputNumber))
            break;
        // The end test may have filled the read buffer.
        if (fastBasic && fastRecord(*input, *output))
            continue;
        ++m_record;
        readRecord();
        writeRecord();
    }
}

RecordPosition RecordLoop::position() const
{
    RecordPosition position;
    position.record = m_record;
    position.field = m_field;
    position.line = m_csv ? RecordPosition::lineOf(m_csvReader, m_field, m_errorLine)
                          : RecordPosition::lineOf(m_reader, m_field, m_errorLine);
    position.detail = m_detail;
    return position;
}

bool RecordLoop::fastRecord(Channel& input, Channel& output)
{
    if (!output.takesWholeLines())
        return false;
    const std::size_t slots = m_layout.slotCount();
    std::size_t records = m_reader.scanRecords(input, slots, m_values, m_batch);
    if (records == 0) {
        // Fields stand whole in the read buffer but the record does not: it runs past the
        // buffer, or holds a field that the scanner leaves to the read statement. With strict
        // rules the read statement reads all of it, and checks it.
        if (m_batch.front().fields == 0 || m_strict || m_transcoder)
            return false;
        m_scanned = m_batch.front();
        readRecordInRuns(input);
        writeValues(output, std::span(m_values).first(slots));
        return true;
    }
    // The records' values are views into this window, which stays in the buffer until the
    // next read.
    std::span<const std::uint8_t> bytes = input.readWindow();
    std::span<const char> window(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (m_strict)
        return strictRecords(input, output, records, window);
    // The records that fit before the end of the output's buffer are stored there one after
    // another, and taken from the input and counted into the output together: nothing between
    // two of them reads, writes to the host or can fail. A stop asked for between two records
    // ends the run after the ones before, as at the top of the loop.
    const std::size_t recordBytes = m_layout.recordBytes();
    std::span<std::uint8_t> room = output.recordRoom();
    std::size_t stored = 0;
    ScannedRecord taken;
    auto settle = [&] {
        if (stored == 0)
            return;
        output.commitAcross(stored * recordBytes,
            [this, recordBytes](std::size_t offset) { return printStepAt(offset % recordBytes); });
        m_reader.takeFields(input, taken);
        m_record += stored;
        m_recordsWritten += stored;
        room = room.subspan(stored * recordBytes);
        stored = 0;
        taken.consumed = 0;
        taken.lineEnds = 0;
    };
    for (std::size_t r = 0; r < records;) {
        if (m_runtime.stopMayWait()) {
            settle();
            m_runtime.checkStopRequest();
        }
        std::span<const std::string_view> values = std::span(m_values).subspan(r * slots, slots);
        const ScannedRecord& record = m_batch[r];
        if (m_transcoder && !Transcoder::allAscii(values)) {
            // Converted into the slots, and written from there; a value that does not convert
            // is left to the read statement, which raises its error where it reads it.
            settle();
            if (!encodeIntoSlots(values))
                return r > 0;
            std::span<std::string_view> slotValues = std::span(m_values).subspan(r * slots, slots);
            for (std::size_t slot = 0; slot < slots; ++slot)
                slotValues[slot] = m_slots[slot].bytes();
            m_reader.takeFields(input, record);
            ++m_record;
            writeValues(output, slotValues, {}, true);
            at(DriverCall::AtEnd);
            room = output.recordRoom();
            ++r;
            continue;
        }
        // The records that fit the room (one at a time where a record may need converting).
        if (std::size_t fit = room.size() / recordBytes - stored; fit > 0) {
            std::size_t count = m_transcoder ? 1 : std::min(fit, records - r);
            std::uint8_t* out = room.data() + stored * recordBytes;
            std::size_t done = m_valuesInWindow ? storeRecords<true>(out, r, count, window, taken)
                                                : storeRecords<false>(out, r, count, window, taken);
            stored += done;
            r += done;
            continue;
        }
        settle();
        m_reader.takeFields(input, record);
        ++m_record;
        writeValues(output, values, window);
        at(DriverCall::AtEnd);
        room = output.recordRoom();
        ++r;
    }
    settle();
    return true;
}

template <bool Contained>
std::size_t RecordLoop::storeRecords(std::uint8_t* out, std::size_t first, std::size_t count,
    std::span<const char> window, ScannedRecord& taken)
{
    const RecordStore store = m_store;
    const RecordLayout& layout = m_layout;
    const std::size_t slots = layout.slotCount();
    const std::size_t recordBytes = layout.recordBytes();
    const std::string_view* values = m_values.data() + first * slots;
    std::uint64_t* const cuts = m_cuts.data();
    const ScannedRecord* const begin = m_batch.data() + first;
    const ScannedRecord* const end = begin + count;
    const ScannedRecord* record = begin;
    std::size_t consumed = 0;
    std::uint32_t lineEnds = 0;
    do {
        if constexpr (Contained)
            store.putContained(out, layout, values, cuts);
        else
            store.put(out, layout, {values, slots}, {cuts, slots}, window);
        consumed += record->consumed;
        lineEnds += record->lineEnds;
        out += recordBytes;
        values += slots;
        // Between two records as at the top of the batch.
    } while (++record != end && !m_runtime.stopMayWait());
    taken.consumed += consumed;
    taken.lineEnds += lineEnds;
    taken.convention = record[-1].convention;
    return static_cast<std::size_t>(record - begin);
}

bool RecordLoop::encodeIntoSlots(std::span<const std::string_view> values)
{
    for (std::size_t slot = 0; slot < values.size(); ++slot) {
        if (!m_transcoder->encode(values[slot], m_layout.width(slot)))
            return false;
        m_slots[slot].store(m_transcoder->kept());
        m_encodedCuts[slot] = m_transcoder->encodedBytes() > m_layout.width(slot);
    }
    for (std::size_t slot = 0; slot < values.size(); ++slot)
        m_cuts[slot] += m_encodedCuts[slot];
    return true;
}

bool RecordLoop::strictRecords(
    Channel& input, Channel& output, std::size_t records, std::span<const char> window)
{
    const std::size_t slots = m_layout.slotCount();
    for (std::size_t r = 0; r < records; ++r) {
        // Between two records as between two turns of the loop.
        if (r > 0) {
            m_runtime.checkStopRequest();
            at(DriverCall::AtEnd);
        }
        // A record that strict rules refuse is left to the read statement, which raises its
        // error at the field that fails.
        std::span<const std::string_view> values = std::span(m_values).subspan(r * slots, slots);
        if (!fitsStrictly(m_batch[r], values) || (m_transcoder && !Transcoder::allAscii(values)))
            return r > 0;
        m_reader.takeFields(input, m_batch[r]);
        ++m_record;
        writeValues(output, values, window);
    }
    return true;
}

bool RecordLoop::fitsStrictly(
    const ScannedRecord& record, std::span<const std::string_view> values) const
{
    if (!record.standsOnOneLine())
        return false;
    for (std::size_t slot = 0; slot < values.size(); ++slot) {
        if (values[slot].size() > m_layout.width(slot))
            return false;
    }
    return true;
}

void RecordLoop::writeValues(Channel& output, std::span<const std::string_view> values,
    std::span<const char> source, bool converted)
{
    // A record that fits before the end of the output's buffer is stored there whole; a block
    // that it fills is written out at the print of the slot whose bytes follow the block, where
    // the print statements would have written it out.
    if (std::span<std::uint8_t> room = output.recordRoom(); room.size() >= m_layout.recordBytes()) {
        std::size_t count = m_store.put(room.data(), m_layout, values, m_cuts, source);
        output.commitAcross(count, [this](std::size_t offset) { return printStepAt(offset); });
        ++m_recordsWritten;
        return;
    }
    // Elsewhere a slot that does not fit into the output block is written as its print statement
    // writes it, which writes the block out where the byte-by-byte print would have; only that can
    // fail, so the slot's print location is the one set. The slots after it go into the new
    // block.
    std::size_t slot = m_writer.putSlots(output, m_layout, values, 0, m_cuts, source);
    while (slot < m_layout.slotCount()) {
        if (converted)
            storeKept(slot, values[slot], values[slot].size());
        else
            storeValue(slot, values[slot]);
        at(writeCalls(slot).print);
        m_writer.putSlot(output, m_layout, slot, m_slots[slot].bytes());
        slot = m_writer.putSlots(output, m_layout, values, slot + 1, m_cuts, source);
    }
    ++m_recordsWritten;
}

void RecordLoop::readRecordInRuns(Channel& input)
{
    ++m_record;
    at(DriverCall::BeginRead);
    m_reader.beginRead(m_inputNumber);
    const std::size_t count = m_slots.size();
    std::size_t slot = 0;
    // Whether the run that m_scanned tells of was taken from the buffer already.
    bool taken = false;
    for (;;) {
        // The scanner's values are views into the read buffer, which the read statement may
        // refill: they are stored first.
        for (std::size_t i = 0; i < m_scanned.fields; ++i)
            storeValue(slot + i, m_values[slot + i]);
        if (!taken && m_scanned.fields > 0)
            m_reader.takeFields(input, m_scanned);
        slot += m_scanned.fields;
        if (slot == count)
            break;
        at(readCall(slot));
        m_field = slot + 1;
        m_reader.readField(m_value);
        storeValue(slot, m_value);
        if (++slot == count)
            break;
        taken = m_reader.readRecord(
            input, std::span(m_values).subspan(slot, count - slot), m_scanned);
    }
    m_field = 0;
    at(DriverCall::EndRead);
    m_reader.endRead();
    // The slots hold the record now; stored again from themselves, they stay as they are and
    // count no cut.
    for (std::size_t i = 0; i < count; ++i)
        m_values[i] = m_slots[i].bytes();
}

void RecordLoop::readRecord()
{
    at(DriverCall::BeginRead);
    m_reader.beginRead(m_inputNumber);
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        at(readCall(slot));
        m_field = slot + 1;
        m_reader.readField(m_value);
        if (slot == 0)
            m_recordLine = m_reader.fieldLine();
        storeValue(slot, m_value);
        if (m_strict)
            checkLineEnd(slot);
    }
    m_field = 0;
    at(DriverCall::EndRead);
    m_reader.endRead();
}

void RecordLoop::checkLineEnd(std::size_t slot)
{
    // A record is one line: only its last field ends at a line end. The error names the line on
    // which the record begins and its first missing field, or one past its last slot.
    std::size_t count = m_slots.size();
    bool last = slot + 1 == count;
    if (m_reader.fieldEndsLine() == last)
        return;
    m_errorLine = m_recordLine;
    if (last) {
        m_field = count + 1;
        m_detail = "more than " + std::to_string(count) + " fields on the line";
    } else {
        m_field = slot + 2;
        m_detail
            = std::to_string(slot + 1) + " of " + std::to_string(count) + " fields on the line";
    }
    raiseError(ErrBadRecordLength);
}

void RecordLoop::runCsv(Channel& input, Channel* output, bool fast)
{
    for (;;) {
        // A stop asked for by a signal ends the program here, between two whole records.
        m_runtime.checkStopRequest();
        at(DriverCall::AtEnd);
        if (m_csvReader.atEnd(input))
            break;
        ++m_record;
        std::span<std::string_view> values = std::span(m_values).first(m_layout.slotCount());
        // The values are views into this window, or into the scanner's own storage.
        std::span<const std::uint8_t> bytes = input.readWindow();
        if (fast && output->takesWholeLines()
            && m_csvReader.readRecord(input, values, m_transcoder != nullptr)) {
            writeValues(*output, values,
                std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            continue;
        }
        readCsvRecord(input, nullptr, nullptr);
        writeRecord();
    }
}

void RecordLoop::readCsvRecord(
    Channel& input, std::vector<std::string>* names, std::vector<std::uint64_t>* lines)
{
    at(DriverCall::BeginRead);
    const std::size_t slots = m_slots.size();
    for (std::size_t slot = 0; slot < slots; ++slot) {
        at(readCall(slot));
        m_field = slot + 1;
        // A name is kept whole, whatever the slot's width.
        m_slotValue.begin(
            names ? std::string::npos : m_layout.width(slot), names ? nullptr : m_transcoder);
        CsvReader::ValueEnd end = m_csvReader.readValue(input, m_slotValue);
        if (end == CsvReader::ValueEnd::Fault || !m_slotValue.end())
            refuseValue();
        checkRowLength(slot, end == CsvReader::ValueEnd::Row);
        if (names) {
            (*names)[slot] = m_slotValue.kept();
            (*lines)[slot] = m_csvReader.fieldLine();
        } else
            storeKept(slot, m_slotValue.kept(), m_slotValue.length());
    }
    m_field = 0;
    at(DriverCall::EndRead);
}

void RecordLoop::checkRowLength(std::size_t slot, bool rowEnds)
{
    // A row is a record: only its last field ends the row. The error names the row's first line
    // and its first missing field, or one past its last slot.
    std::size_t count = m_slots.size();
    bool last = slot + 1 == count;
    if (rowEnds == last)
        return;
    m_errorLine = m_csvReader.rowLine();
    if (last) {
        m_field = count + 1;
        m_detail = "more than " + std::to_string(count) + " fields in the row";
    } else {
        m_field = slot + 2;
        m_detail = std::to_string(slot + 1) + " of " + std::to_string(count) + " fields in the row";
    }
    raiseError(ErrBadRecordLength);
}

bool RecordLoop::readCsvHeader(std::vector<std::string>& names, std::vector<std::uint64_t>& lines)
{
    at(DriverCall::AtEnd);
    Channel& input = m_runtime.channels().openedChannel(m_inputNumber);
    if (m_csvReader.atEnd(input))
        return false;
    ++m_record;
    readCsvRecord(input, &names, &lines);
    return true;
}

bool RecordLoop::readHeader(std::vector<std::string>& names, std::vector<std::uint64_t>& lines)
{
    if (m_csv) {
        names.assign(m_slots.size(), {});
        lines.assign(m_slots.size(), 0);
        return readCsvHeader(names, lines);
    }
    names.assign(m_slots.size(), {});
    lines.assign(m_slots.size(), 0);
    at(DriverCall::AtEnd);
    if (m_reader.atEnd(m_inputNumber))
        return false;
    ++m_record;
    at(DriverCall::BeginRead);
    m_reader.beginRead(m_inputNumber);
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        at(readCall(slot));
        m_field = slot + 1;
        m_reader.readField(names[slot]);
        lines[slot] = m_reader.fieldLine();
        if (slot == 0)
            m_recordLine = lines[slot];
        // The header is a line of the input like the others: one record.
        if (m_strict)
            checkLineEnd(slot);
    }
    m_field = 0;
    at(DriverCall::EndRead);
    m_reader.endRead();
    return true;
}

void RecordLoop::storeValue(std::size_t slot, std::string_view value)
{
    if (!m_transcoder) {
        storeKept(slot, value, value.size());
        return;
    }
    if (!m_transcoder->encode(value, m_layout.width(slot)))
        refuseValue();
    storeKept(slot, m_transcoder->kept(), m_transcoder->encodedBytes());
}

void RecordLoop::storeKept(std::size_t slot, std::string_view kept, std::size_t length)
{
    if (m_strict && length > m_layout.width(slot)) {
        m_detail = std::to_string(length) + " bytes into " + std::to_string(m_layout.width(slot));
        raiseError(ErrFieldOverflow);
    }
    m_slots[slot].store(kept);
    m_cuts[slot] += length > m_layout.width(slot);
}

void RecordLoop::refuseValue()
{
    m_detail = m_transcoder->describeFault();
    raiseError(ErrIllegalFunctionCall);
}

void RecordLoop::writeRecord()
{
    if (m_layout.lines() == LineShape::Record) {
        writeRecordLine();
    } else {
        for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
            writeLine(slot);
    }
    ++m_recordsWritten;
}

void RecordLoop::writeRecordLine()
{
    at(writeCalls(0).beginWrite);
    m_writer.beginWrite(m_outputNumber);
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        const SlotWriteCalls& calls = writeCalls(slot);
        at(calls.text);
        std::string_view text = m_slots[slot].bytes();
        at(calls.print);
        if (slot + 1 < m_slots.size())
            m_writer.printItem(text);
        else
            m_writer.printLine(text, m_layout.lineEnd());
    }
}

void RecordLoop::writeLine(std::size_t slot)
{
    const SlotWriteCalls& calls = writeCalls(slot);
    at(calls.beginWrite);
    m_writer.beginWrite(m_outputNumber);
    at(calls.text);
    std::string_view text = m_slots[slot].bytes();
    at(calls.print);
    m_writer.printLine(text, m_layout.lineEnd());
}

} // namespace tidemark
