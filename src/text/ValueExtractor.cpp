/*
 * Scans one value from a position and reports where the scan stopped, so that a caller can judge
 * the separator and go on from there.
 */
#include "text/ValueExtractor.h"

namespace tidemark {

namespace {

bool isSkipped(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

// `start` must not exceed text.size(); when equal, the value is empty and `next` is 0.
ExtractedValue extractValue(std::string_view text, std::size_t start)
{
    std::size_t i = start;
    while (i < text.size() && isSkipped(text[i]))
        ++i;
    ExtractedValue result;
    if (i < text.size() && text[i] == '"') {
        std::size_t begin = i + 1;
        // A doubled quote is no escape: "a""b" gives the value a, with the third quote as `next`.
        std::size_t close = text.find('"', begin);
        std::size_t end = close == std::string_view::npos ? text.size() : close;
        result.value = text.substr(begin, end - begin);
        i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        std::size_t begin = i;
        std::size_t comma = text.find(',', begin);
        std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        std::size_t last = end;
        // For "ab  ,c", `end` is 4 and `last` drops to 2, while the scan resumes at the comma.
        while (last > begin && text[last - 1] == ' ')
            --last;
        result.value = text.substr(begin, last - begin);
        i = end;
    }
    while (i < text.size() && isSkipped(text[i]))
        ++i;
    result.nextPosition = i;
    if (i < text.size()) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        result.next = static_cast<std::uint8_t>(c);
    }
    return result;
}

} // namespace tidemark
