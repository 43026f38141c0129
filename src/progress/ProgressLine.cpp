/*
 * Turns the raw counts of a running conversion into one line of text. The amount read comes first,
 * then records, rate and time left, each built as a separate part so that the line can be
 * shortened by whole parts.
 */
#include "progress/ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tidemark {

namespace {

constexpr double BytesPerMegabyte = 1e6;

std::string megabytes(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / BytesPerMegabyte);
    return text;
}

// 1234567 as "1,234,567".
std::string grouped(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is still to come: in 1234567 before
        // the 2 (six left) and the 5 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string duration(std::uint64_t seconds)
{
    char text[32];
    // 3725 seconds give "1:02:05", and 59 give "0:59".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
            static_cast<unsigned long long>(seconds / 3600),
            static_cast<unsigned long long>(seconds / 60 % 60),
            static_cast<unsigned long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu",
            static_cast<unsigned long long>(seconds / 60),
            static_cast<unsigned long long>(seconds % 60));
    return text;
}

} // namespace

std::string ProgressLine::text(std::size_t columns) const
{
    double seconds = static_cast<double>(elapsedMs) / 1000.0;
    double rate = seconds > 0 ? static_cast<double>(bytesRead) / seconds : 0;
    std::vector<std::string> parts;
    std::string head = megabytes(bytesRead);
    if (inputSize) {
        // An input that grew after its size was taken counts as exactly read: the percentage stops
        // at 100, and the subtraction for the time left cannot wrap.
        std::uint64_t size = std::max(*inputSize, bytesRead);
        std::uint64_t percent = size > 0 ? bytesRead * 100 / size : 100;
        head += " of " + megabytes(size) + " (" + std::to_string(percent) + "%)";
    } else {
        head += " read";
    }
    parts.push_back(std::move(head));
    parts.push_back(grouped(records) + (records == 1 ? " record" : " records"));
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.1f MB/s", rate / BytesPerMegabyte);
    parts.emplace_back(rateText);
    // Without a rate there is nothing to divide by, so the part is left out. Adding 0.5 rounds to
    // the nearest second: 2.6 becomes 3.
    if (inputSize && rate > 0) {
        double left = static_cast<double>(std::max(*inputSize, bytesRead) - bytesRead) / rate;
        parts.push_back(duration(static_cast<std::uint64_t>(left + 0.5)) + " left");
    }
    // On a narrow line the figures at the end give way whole; only the first is ever cut.
    std::string out = parts.front();
    // The 2 is the separator's width. With 30 columns, "12.5 MB read" (12) and "73,100 records"
    // (14) make 28, and the rate no longer fits. The first part that fails ends the loop, even if
    // a later one is shorter.
    for (std::size_t i = 1; i < parts.size() && out.size() + 2 + parts[i].size() <= columns; ++i)
        out += ", " + parts[i];
    if (out.size() > columns)
        out.resize(columns);
    return out;
}

} // namespace tidemark
