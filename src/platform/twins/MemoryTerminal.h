#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Terminal.h"

namespace tidemark {

class ManualClock;

// The terminal in memory: it records everything written to it, serves typed bytes from a script
// and answers capability questions like an xterm-256color entry. A script entry may also be one
// of readByte's other results (Interrupted, Closed), or an action that runs during the read and
// gives its result. With the script used up a read times out at once, and a read without a
// timeout finds the terminal closed, so that no test waits for ever. Given a clock, the script's
// entries arrive at their times: a read waits for the next one, as far as its timeout lets it, by
// moving the clock on.
class MemoryTerminal final : public Terminal {
public:
    MemoryTerminal();
    explicit MemoryTerminal(ManualClock& clock);

    void write(std::string_view bytes) override;
    int readByte(int timeoutMs) override;
    Size size() override { return m_size; }
    void enterRawMode() override;
    void restoreMode() override;
    std::string capability(const char* name) override;
    bool hasFlag(const char* name) override;

    // Bytes to be read in order, typed at `atMs` on the clock (at once without one).
    void type(std::string_view bytes, std::uint64_t atMs = 0);
    // A result other than a byte: Interrupted, Closed or TimedOut.
    void queueResult(int result, std::uint64_t atMs = 0);
    // Something that happens during a read (a signal arriving), which gives the read's result.
    void queueAction(std::function<int()> action);
    // Notes every read (with its timeout and the clock's time) and every change of mode in `log`,
    // among the entries of the other parts of a test.
    void setCallLog(std::vector<std::string>& log) { m_log = &log; }
    bool hasPendingInput() const { return !m_script.empty(); }
    // The script's entries not read yet.
    std::size_t pendingInputCount() const { return m_script.size(); }

    void setSize(Size size) { m_size = size; }
    // Overrides or removes (with an empty value) a string capability, or sets a flag.
    void setCapability(std::string_view name, std::string_view value);
    void setFlag(std::string_view name, bool present);

    const std::string& written() const { return m_written; }
    int writeCount() const { return m_writeCount; }
    // The bytes written since the last call.
    std::string takeWritten();
    bool inRawMode() const { return m_rawMode; }
    int rawModeEntries() const { return m_rawModeEntries; }

private:
    struct Entry {
        std::uint64_t atMs = 0;
        int result = 0;
        std::function<int()> action;
    };

    void note(std::string entry);

    ManualClock* m_clock = nullptr;
    std::vector<std::string>* m_log = nullptr;
    Size m_size{25, 80};
    std::deque<Entry> m_script;
    std::string m_written;
    std::size_t m_taken = 0;
    int m_writeCount = 0;
    bool m_rawMode = false;
    int m_rawModeEntries = 0;
    std::map<std::string, std::string, std::less<>> m_strings;
    std::set<std::string, std::less<>> m_flags;
};

} // namespace tidemark
