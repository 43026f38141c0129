#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace tidemark {

class Clock;
class ProgressSink;

// Decides when the progress line of a conversion is shown: not before the conversion has run for
// a while, then redrawn at most ten times a second as bytes move, and taken away at the end. The
// figures come from the host calls of the conversion (ProgressHostFiles), the records from the
// conversion's own count where it offers one.
class ProgressMeter {
public:
    static constexpr std::uint64_t RedrawIntervalMs = 100;

    // `recordBytes`: the bytes of one record in the output, which give the records written when
    // the conversion offers no count of its own.
    ProgressMeter(
        Clock& clock, ProgressSink& sink, std::uint64_t startDelayMs, std::size_t recordBytes);

    // The records written are the conversion's own count, asked for only when the line is
    // drawn: right for every output, also one whose bytes pass no host file (standard output,
    // the screen).
    void countRecords(std::function<std::uint64_t()> recordsWritten)
    {
        m_recordsWritten = std::move(recordsWritten);
    }
    // The records are counted in the input's bytes instead (the reverse conversion, whose input
    // is the fixed-width file).
    void countRecordsRead() { m_recordsRead = true; }
    // The input was opened: the conversion's time starts.
    void inputOpened();
    void inputSize(std::uint64_t bytes) { m_inputSize = bytes; }
    // Also with none: the end of the input is a moment to show the records of all of it.
    void bytesRead(std::uint64_t count);
    void bytesWritten(std::uint64_t count);
    // Takes a shown line away for good; called before anything else reaches the place of the
    // line.
    void finish();

    bool shown() const { return m_shown; }

private:
    void update();
    std::uint64_t records() const;

    Clock& m_clock;
    ProgressSink& m_sink;
    std::uint64_t m_startDelayMs = 0;
    std::size_t m_recordBytes = 1;
    bool m_recordsRead = false;
    std::function<std::uint64_t()> m_recordsWritten;
    bool m_started = false;
    bool m_shown = false;
    bool m_finished = false;
    std::uint64_t m_startMs = 0;
    std::uint64_t m_lastDrawMs = 0;
    std::uint64_t m_read = 0;
    std::uint64_t m_written = 0;
    std::optional<std::uint64_t> m_inputSize = std::nullopt;
};

} // namespace tidemark
