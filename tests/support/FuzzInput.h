#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemark::test {

// A fuzz input read front to back as a series of small choices. Once the bytes run out every
// choice reads as 0, so that any input, the empty one included, describes a whole run.
class FuzzInput {
public:
    explicit FuzzInput(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_position >= m_bytes.size(); }
    std::uint8_t next() { return atEnd() ? std::uint8_t(0) : m_bytes[m_position++]; }
    // A choice among `count`: 0 to count - 1.
    int below(int count) { return count <= 1 ? 0 : next() % count; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

} // namespace tidemark::test
