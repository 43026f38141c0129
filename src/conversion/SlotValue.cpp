/*
 * Takes one value in pieces between begin and end, keeping at most a slot's width of bytes itself
 * or handing every step to the transcoder when one is given.
 */
#include "conversion/SlotValue.h"

#include "text/Transcoder.h"

#include <algorithm>

namespace tidemark {

void SlotValue::begin(std::size_t width, Transcoder* transcoder)
{
    m_transcoder = transcoder;
    m_width = width;
    m_kept.clear();
    m_length = 0;
    if (m_transcoder)
        m_transcoder->beginValue(width);
}

bool SlotValue::append(std::string_view piece)
{
    if (m_transcoder)
        return m_transcoder->feed(piece);
    // With width 5, "abc" then "defg" keeps "abcde", while the length counts all 7 bytes, so a cut
    // value still shows its full size.
    std::size_t room = m_width - std::min(m_width, m_kept.size());
    m_kept.append(piece.substr(0, std::min(room, piece.size())));
    m_length += piece.size();
    return true;
}

bool SlotValue::end()
{
    return m_transcoder ? m_transcoder->endValue() : true;
}

std::string_view SlotValue::kept() const
{
    return m_transcoder ? m_transcoder->kept() : std::string_view(m_kept);
}

std::size_t SlotValue::length() const
{
    return m_transcoder ? m_transcoder->encodedBytes() : m_length;
}

} // namespace tidemark
