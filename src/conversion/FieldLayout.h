#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace tidemark {

// The eight slots of a record with their widths, in the order in which they are read and written.
struct FieldLayout {
    static constexpr std::array<std::uint16_t, 8> Widths = {25, 15, 8, 20, 15, 2, 20, 50};
    static constexpr std::size_t SlotCount = Widths.size();
    // The fields and a CR LF after each of the eight lines: 171 bytes.
    static constexpr std::size_t RecordBytes
        = std::accumulate(Widths.begin(), Widths.end(), std::size_t{0}) + 2 * SlotCount;
};

} // namespace tidemark
