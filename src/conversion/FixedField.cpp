/*
 * Copies at most the slot's width from the value, then fills whatever remains with blanks.
 */
#include "conversion/FixedField.h"

#include <algorithm>
#include <cstring>

namespace tidemark {

void FixedField::store(std::string_view value)
{
    std::size_t n = std::min(value.size(), m_bytes.size());
    std::memcpy(m_bytes.data(), value.data(), n);
    std::memset(m_bytes.data() + n, ' ', m_bytes.size() - n);
}

} // namespace tidemark
