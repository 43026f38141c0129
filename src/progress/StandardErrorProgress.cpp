/*
 * Redraws one line in place; the length last shown tells the next show or erase how much to blank.
 */
#include "progress/StandardErrorProgress.h"

#include "platform/ErrorStream.h"

#include <string>

namespace tidemark {

std::size_t StandardErrorProgress::columns() const
{
    std::size_t width = m_stream.columns();
    // A width of 0 would wrap round when reduced, so 0 and 1 both give 1.
    return width > 1 ? width - 1 : 1;
}

void StandardErrorProgress::show(std::string_view line)
{
    std::string bytes = "\r";
    bytes += line;
    // After 10 bytes, a line of 7 needs 3 blanks to cover the old tail.
    if (line.size() < m_shownLength)
        bytes.append(m_shownLength - line.size(), ' ');
    m_stream.write(bytes);
    m_shownLength = line.size();
}

void StandardErrorProgress::erase()
{
    std::string bytes = "\r";
    bytes.append(m_shownLength, ' ');
    bytes += '\r';
    m_stream.write(bytes);
    m_shownLength = 0;
}

} // namespace tidemark
