#include "text/CsvWriter.h"

#include <array>
#include <cstring>
#include <vector>

namespace tidemark {

namespace {

// The bytes that make a value quoted wherever they stand.
constexpr std::array<bool, 256> NeedsQuotes = [] {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(',')] = true;
    table[static_cast<unsigned char>('"')] = true;
    table[static_cast<unsigned char>('\r')] = true;
    table[static_cast<unsigned char>('\n')] = true;
    return table;
}();

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

} // namespace

bool CsvWriter::needsQuotes(std::string_view value)
{
    if (value.empty())
        return false;
    if (isBlank(value.front()) || isBlank(value.back()))
        return true;
    for (char byte : value) {
        if (NeedsQuotes[static_cast<unsigned char>(byte)])
            return true;
    }
    return false;
}

std::size_t CsvWriter::writeField(char* out, std::string_view value)
{
    if (!needsQuotes(value)) {
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        return value.size();
    }
    char* at = out;
    *at++ = '"';
    for (std::string_view rest = value; !rest.empty();) {
        const void* found = std::memchr(rest.data(), '"', rest.size());
        std::size_t run = found
            ? static_cast<std::size_t>(static_cast<const char*>(found) - rest.data()) + 1
            : rest.size();
        std::memcpy(at, rest.data(), run);
        at += run;
        if (found)
            *at++ = '"';
        rest.remove_prefix(run);
    }
    *at++ = '"';
    return static_cast<std::size_t>(at - out);
}

void CsvWriter::appendField(std::string& out, std::string_view value)
{
    std::size_t start = out.size();
    out.resize(start + maxFieldBytes(value.size()));
    out.resize(start + writeField(out.data() + start, value));
}

void CsvWriter::appendRow(std::string& out, std::span<const std::string_view> values)
{
    if (values.size() == 1 && values.front().empty()) {
        out += "\"\"\r\n";
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            out += ',';
        appendField(out, values[i]);
    }
    out += "\r\n";
}

void CsvWriter::appendRow(std::string& out, std::span<const std::string> values)
{
    std::vector<std::string_view> views(values.begin(), values.end());
    appendRow(out, std::span<const std::string_view>(views));
}

} // namespace tidemark
