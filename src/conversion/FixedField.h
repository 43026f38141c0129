#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tidemark {

// A text slot of fixed width W that always holds exactly W bytes: there is no length and no
// terminator. It starts as W bytes of 00h.
class FixedField {
public:
    explicit FixedField(std::uint16_t width)
        : m_bytes(width, 0)
    {
    }

    std::uint16_t width() const { return static_cast<std::uint16_t>(m_bytes.size()); }
    std::string_view bytes() const
    {
        return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()};
    }

    // Left-justified: a longer value is cut on the right, a shorter one padded with blanks.
    void store(std::string_view value)
    {
        std::size_t n = std::min(value.size(), m_bytes.size());
        std::memcpy(m_bytes.data(), value.data(), n);
        std::memset(m_bytes.data() + n, ' ', m_bytes.size() - n);
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Stores a value into a slot by the rule of FixedField::store.
inline void storeFixedField(FixedField& slot, std::string_view value)
{
    slot.store(value);
}
// The full content of a slot, all W bytes, trailing blanks included.
inline std::string_view fixedFieldText(const FixedField& slot)
{
    return slot.bytes();
}

} // namespace tidemark
