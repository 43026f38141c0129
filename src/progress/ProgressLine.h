#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tidemark {

// The figures of a conversion in progress, and the one line of text that shows them.
struct ProgressLine {
    std::uint64_t bytesRead = 0;
    // The input's size, when it has one (a regular file).
    std::optional<std::uint64_t> inputSize = std::nullopt;
    std::uint64_t records = 0;
    std::uint64_t elapsedMs = 0;

    // "12.5 MB of 100.0 MB (12%), 73,100 records, 25.0 MB/s, 0:03 left", or without a size
    // "12.5 MB read, 73,100 records, 25.0 MB/s". In fewer than `columns` characters the figures
    // at the end are left out whole.
    std::string text(std::size_t columns) const;
};

} // namespace tidemark
