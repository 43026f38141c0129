#include "conversion/CsvReader.h"

#include "conversion/SlotValue.h"
#include "runtime/files/Channel.h"
#include "text/Transcoder.h"

namespace tidemark {

std::string_view CsvReader::window(Channel& input)
{
    if (m_pending)
        return {&m_byte, 1};
    std::span<const std::uint8_t> bytes = input.readWindow();
    if (bytes.empty()) {
        int byte = input.readByte();
        if (byte == Channel::EndOfData)
            return {};
        // A file channel's read filled its buffer: the byte goes back, and the window shows it
        // with the rest. Another channel hands its bytes one at a time.
        if (input.deviceCode() == DeviceCode::File) {
            input.unreadByte();
            bytes = input.readWindow();
        }
        if (bytes.empty()) {
            if (input.deviceCode() == DeviceCode::File)
                byte = input.readByte();
            m_pending = true;
            m_byte = static_cast<char>(byte);
            return {&m_byte, 1};
        }
    }
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void CsvReader::consume(Channel& input, std::size_t count)
{
    if (m_pending)
        m_pending = count == 0;
    else
        input.consume(count);
}

bool CsvReader::atEnd(Channel& input)
{
    for (;;) {
        std::string_view bytes = window(input);
        if (bytes.empty()) {
            m_scanner.finish();
            return true;
        }
        if (!m_scanner.betweenRows())
            return false;
        // Only the line ends before the row: the row itself is left to the read.
        std::size_t ends = 0;
        while (ends < bytes.size() && (bytes[ends] == '\r' || bytes[ends] == '\n'))
            ++ends;
        if (ends == 0)
            return false;
        CsvScanner::Step step = m_scanner.step(bytes.substr(0, ends));
        consume(input, step.consumed);
    }
}

bool CsvReader::readRecord(Channel& input, std::span<std::string_view> values, bool asciiOnly)
{
    if (m_pending || !m_scanner.atRowStart())
        return false;
    std::span<const std::uint8_t> bytes = input.readWindow();
    std::span<const char> window(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (m_fast.scan(window, LineEnds::Undecided, values, m_scanned) != ScanResult::Record)
        return false;
    if (asciiOnly && !Transcoder::allAscii(values))
        return false;
    input.consume(m_scanned.consumed);
    m_scanner.passRecord(m_scanned.lineEnds);
    return true;
}

CsvReader::ValueEnd CsvReader::readValue(Channel& input, SlotValue& value)
{
    for (;;) {
        std::string_view bytes = window(input);
        CsvScanner::Step step = bytes.empty() ? m_scanner.finish() : m_scanner.step(bytes);
        // The piece is a view into the window: it is taken before the window moves on.
        bool taken = value.append(step.value);
        consume(input, step.consumed);
        if (!taken)
            return ValueEnd::Fault;
        if (step.boundary == CsvScanner::Boundary::Field)
            return ValueEnd::Field;
        if (step.boundary == CsvScanner::Boundary::Row || bytes.empty())
            return ValueEnd::Row;
    }
}

} // namespace tidemark
